#pragma once
// Speech made from text, for comparing with a recording of the same words.

#include "MonoAudio.h"

#include <QString>

#include <optional>

namespace korvana::authoring {

class SpeechSynthesizer
{
public:
    virtual ~SpeechSynthesizer() = default;
    // The text spoken; nothing when the synthesiser failed.
    virtual std::optional<MonoAudio> speak(const QString &text) = 0;
    // Why the last speak() failed.
    virtual QString errorString() const = 0;
};

// espeak-ng run as a process (one short run a text, about 35 ms each).
class EspeakSynthesizer : public SpeechSynthesizer
{
public:
    // `voice`: an espeak-ng voice name ("en", "en-us+f3"); `wordsPerMinute`: its speed.
    explicit EspeakSynthesizer(QString voice = QStringLiteral("en"), int wordsPerMinute = 160);

    std::optional<MonoAudio> speak(const QString &text) override;
    QString errorString() const override { return m_error; }

private:
    QString m_voice;     // the espeak-ng voice
    int m_wordsPerMinute; // the speaking rate
    QString m_error;     // why the last run failed
};

} // namespace korvana::authoring
