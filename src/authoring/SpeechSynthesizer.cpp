/*
 * Makes speech for a text by running espeak-ng. The text goes to its standard input, espeak-ng
 * writes a WAV file into a temporary folder, and decodeMono turns that file into one channel. Each
 * step that fails sets m_error and returns nothing, and each call first clears the previous
 * message.
 */
#include "SpeechSynthesizer.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace korvana::authoring {

EspeakSynthesizer::EspeakSynthesizer(QString voice, int wordsPerMinute)
    : m_voice(std::move(voice)), m_wordsPerMinute(wordsPerMinute)
{
}

std::optional<MonoAudio> EspeakSynthesizer::speak(const QString &text)
{
    m_error.clear();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("espeak-ng is not installed");
        return std::nullopt;
    }
    // QTemporaryDir removes the folder and the WAV inside it when dir goes out of scope at any
    // return, after the file has been read.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the synthesised speech");
        return std::nullopt;
    }
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    QProcess process;
    // The text goes in on standard input, so a line starting with '-' is never an option.
    process.start(program, {QStringLiteral("-v"), m_voice, QStringLiteral("-s"), QString::number(m_wordsPerMinute),
                            QStringLiteral("-w"), wav, QStringLiteral("--stdin")});
    if (!process.waitForStarted(10000)) {
        m_error = QStringLiteral("espeak-ng did not start");
        return std::nullopt;
    }
    process.write(text.toUtf8());
    process.closeWriteChannel();
    // A run that takes over a minute, crashes or exits nonzero is killed and given a second to
    // end. Whatever it wrote to standard error becomes the message.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        m_error = QStringLiteral("espeak-ng failed: %1").arg(QString::fromUtf8(process.readAllStandardError()).trimmed());
        return std::nullopt;
    }
    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("espeak-ng wrote no speech");
        return std::nullopt;
    }
    auto audio = decodeMono(file.readAll());
    if (!audio)
        m_error = QStringLiteral("espeak-ng's speech could not be decoded");
    return audio;
}

} // namespace korvana::authoring
