#pragma once
// Peak envelopes of audio for drawing a waveform: a stretch of a track, or a recording on the
// same time scale. Plain computations; the drawing belongs to the windows.

#include <QByteArray>
#include <QMetaType>

#include <cstdint>
#include <vector>

namespace korvana::audio {

// The lowest and highest sample (-1..1, over all channels) of each column.
struct Envelope
{
    std::vector<float> low;
    std::vector<float> high;
    int size() const { return static_cast<int>(low.size()); }
    bool empty() const { return low.empty(); }
};

// Columns of `framesPerColumn` frames over interleaved 16-bit samples, at most `maxColumns`
// (fewer when the samples run out; a last partial column counts).
Envelope envelopeOf(const std::int16_t *samples, std::int64_t frames, int channels, double framesPerColumn,
                    int maxColumns);

// The envelope of seconds start..end of an audio file held in memory, in `columns` columns;
// empty when the file does not decode or the stretch is empty.
Envelope stretchEnvelope(const QByteArray &audioFile, double start, double end, int columns);

// The envelope of a recording (a 16-bit PCM WAV image) drawn on a bar of `columns` columns
// that stands for `stretchSeconds`: as many columns as the recording covers, at most all.
Envelope recordingEnvelope(const QByteArray &wavImage, double stretchSeconds, int columns);

} // namespace korvana::audio
Q_DECLARE_METATYPE(korvana::audio::Envelope)
