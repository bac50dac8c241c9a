#pragma once
// Features of speech for alignment: mel-frequency cepstra every 10 ms, each frame's
// loudness, and which frames are speech and which are pauses.

#include "MonoAudio.h"

#include <vector>

namespace korvana::authoring {

class SpeechFeatures
{
public:
    static constexpr double kHopSeconds = 0.010;    // one frame every 10 ms
    static constexpr double kWindowSeconds = 0.025; // each frame looks at 25 ms
    static constexpr int kCepstra = 12;             // coefficients 1..12 (the loudness c0 is left out)

    // `topHz`: the highest frequency the mel filters cover; two recordings compared with each
    // other must use the same value (it may not exceed either's half sample rate).
    SpeechFeatures(const MonoAudio &audio, double topHz);

    int frames() const { return static_cast<int>(m_speech.size()); }
    // Frame i's cepstra, normalised to zero mean and unit variance over the speech frames.
    const float *cepstra(int frame) const { return &m_cepstra[static_cast<std::size_t>(frame) * kCepstra]; }
    bool isSpeech(int frame) const { return m_speech[static_cast<std::size_t>(frame)]; }
    double loudnessDb(int frame) const { return m_loudnessDb[static_cast<std::size_t>(frame)]; }

    // Euclidean distance between the cepstra of frame i of this and frame j of other.
    float distance(int i, const SpeechFeatures &other, int j) const;

    // Time of a frame boundary in seconds.
    static double seconds(int frame) { return frame * kHopSeconds; }

private:
    void computeCepstra(const MonoAudio &audio, double topHz);
    void markSpeech();
    void normalise();

    std::vector<float> m_cepstra;    // frames x kCepstra
    std::vector<double> m_loudnessDb; // each frame's RMS level in dB below full scale
    std::vector<bool> m_speech;       // each frame: speech (true) or pause
};

// The pauses a recording's speech flags show: runs of non-speech frames, [first, end).
struct FrameRun
{
    int first = 0;
    int end = 0;
};
std::vector<FrameRun> speechPauses(const SpeechFeatures &features, int shortestFrames);

} // namespace korvana::authoring
