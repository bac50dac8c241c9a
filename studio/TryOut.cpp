/*
 * Prepares a try-out folder and runs the reader in it. start checks the executable and ends any
 * earlier reader. It then links the reader's folder entry by entry, places the executable by hard
 * link or copy, and copies the built book in as korvana.dat. Last, it starts the process with its
 * output forwarded to the studio's. The destructor ends a reader that is still running.
 */
#include "TryOut.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace korvana::studio {

TryOut::TryOut(QObject *parent)
    : QObject(parent)
{
}

TryOut::~TryOut()
{
    if (m_reader.state() != QProcess::NotRunning) {
        m_reader.terminate();
        // Asks the reader to exit and kills it only after three seconds without an exit, so
        // closing waits at most about six seconds.
        if (!m_reader.waitForFinished(3000)) {
            m_reader.kill();
            m_reader.waitForFinished(3000);
        }
    }
}

QString TryOut::findReader(const QString &reader)
{
    if (!reader.isEmpty())
        return reader;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("KorvanaMain"));
}

bool TryOut::start(const QString &readerExecutable, const QString &builtBook, const QString &bookFolder, QString &error)
{
    const QFileInfo reader(readerExecutable);
    if (!reader.isFile() || !reader.isExecutable()) {
        error = QStringLiteral("the reader is not at '%1'").arg(readerExecutable);
        return false;
    }
    if (m_reader.state() != QProcess::NotRunning) {
        // Ended before its folder's executable and korvana.dat are replaced below.
        m_reader.kill();
        m_reader.waitForFinished(3000);
    }
    const QDir folder(QDir(bookFolder).filePath(QStringLiteral("试读")));
    if (!folder.mkpath(QStringLiteral("."))) {
        error = QStringLiteral("cannot make '%1'").arg(folder.path());
        return false;
    }
    // The reader's own folder: everything but its book, settings and diaries, linked.
    const QDir program = reader.absoluteDir();
    for (const QFileInfo &entry : program.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        const QString target = folder.filePath(name);
        // The executable, the book, .ini, .xue and korvana- files are skipped, so the try-out
        // keeps its own. A name already present is also skipped, so a later try-out reuses the
        // links of the first. isSymLink also catches a dangling link, which exists() reports as
        // absent.
        if (name == reader.fileName() || name == QLatin1String("korvana.dat") || name.endsWith(QLatin1String(".ini"))
            || name.endsWith(QLatin1String(".xue")) || name.startsWith(QLatin1String("korvana-")) || QFileInfo(target).exists()
            || QFileInfo(target).isSymLink())
            continue;
        QFile::link(entry.absoluteFilePath(), target);
    }
    const QString executable = folder.filePath(reader.fileName());
    // Removed first because neither link() nor QFile::copy replaces an existing file; this also
    // picks up a rebuilt reader.
    QFile::remove(executable);
    // A hard link is tried first, and a copy is made only when linking fails, for example across
    // file systems.
    if (::link(QFile::encodeName(reader.absoluteFilePath()).constData(), QFile::encodeName(executable).constData()) != 0
        && !QFile::copy(reader.absoluteFilePath(), executable)) {
        error = QStringLiteral("cannot place the reader in '%1'").arg(folder.path());
        return false;
    }
    const QString book = folder.filePath(QStringLiteral("korvana.dat"));
    // Removed for the same reason: QFile::copy will not overwrite the previous try-out's book.
    QFile::remove(book);
    if (!QFile::copy(builtBook, book)) {
        error = QStringLiteral("cannot place the book in '%1'").arg(folder.path());
        return false;
    }
    m_reader.setWorkingDirectory(folder.path());
    m_reader.setProcessChannelMode(QProcess::ForwardedChannels);
    m_reader.start(executable, {});
    // A reader that cannot start within ten seconds is reported with the process's own error text.
    if (!m_reader.waitForStarted(10000)) {
        error = QStringLiteral("the reader did not start: %1").arg(m_reader.errorString());
        return false;
    }
    return true;
}

} // namespace korvana::studio
