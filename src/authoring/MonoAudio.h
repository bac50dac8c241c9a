#pragma once
// A recording as one channel of float samples, decoded by the program's own decoders.

#include <QByteArray>

#include <optional>
#include <vector>

namespace korvana::authoring {

struct MonoAudio
{
    int sampleRate = 0;         // samples a second
    std::vector<float> samples; // -1..1, the channels averaged

    double seconds() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0; }
};

// Decodes an MP3, WAV, Ogg or FLAC file held in memory; nothing when no decoder reads it.
std::optional<MonoAudio> decodeMono(const QByteArray &file);

} // namespace korvana::authoring
