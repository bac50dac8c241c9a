#pragma once
// Proposes each text's stretch of a recording: the texts are synthesised, the synthesis
// and the recording described by speech features, the two aligned by time warping, and
// the boundaries moved onto the recording's pauses where one lies near.

#include "MonoAudio.h"
#include "SpeechSynthesizer.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace korvana::authoring {

struct Stretch
{
    double start = 0.0; // seconds from the recording's start
    double end = 0.0;
};

class StretchAligner
{
public:
    // `voice` speaks the texts; it must outlive the aligner.
    explicit StretchAligner(SpeechSynthesizer &voice);

    // One stretch a text, in the texts' order, each within the recording and after the one
    // before. An empty text gets an empty stretch where the one before ended. Nothing when
    // the recording is empty or the synthesiser fails; errorString() says why.
    std::optional<QList<Stretch>> align(const MonoAudio &recording, const QStringList &texts);
    QString errorString() const { return m_error; }

    // How far a boundary may move onto a pause of the recording (seconds).
    static constexpr double kSnapSeconds = 0.4;
    // The shortest silence that counts as a pause between sentences (seconds).
    static constexpr double kShortestPauseSeconds = 0.15;

private:
    SpeechSynthesizer &m_voice; // speaks the texts
    QString m_error;            // why the last align() failed
};

} // namespace korvana::authoring
