#pragma once
// Generated material for the proposal tests and benchmarks: page pictures with sentences
// drawn at known places, and recordings of sentences spoken at known times.

#include "authoring/MonoAudio.h"
#include "authoring/StretchAligner.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>

#include <cstdint>

namespace korvana::test {

// One line of the page: its sentences side by side.
using PageLine = QStringList;

struct PageRecipe
{
    QList<PageLine> lines;
    double angleDegrees = 0.0; // the whole page turned about its centre, as a scan lies askew
    double noise = 0.0;        // standard deviation of the grey-level noise (0..255)
    bool withPicture = false;  // a coloured drawing below the text
    std::uint32_t seed = 1;    // the noise's seed
    int pixelSize = 50;        // the letters' size in pixels (12 pt at 300 dpi)
};

struct DrawnSentence
{
    QString text;
    QRect ink; // the bounding box of the sentence's letters on the turned page
};

struct DrawnPage
{
    QImage picture;                // 300 dpi
    QList<DrawnSentence> sentences; // in reading order
    QRect drawing;                 // the drawing's bounding box; empty without one
};

DrawnPage drawPage(const PageRecipe &recipe);

// The largest distance between corresponding edges of two rectangles (pixels).
int edgeDistance(const QRect &a, const QRect &b);

struct RecordingRecipe
{
    QStringList sentences;
    QString voice;                // espeak-ng voice reading the sentences
    int wordsPerMinute = 160;
    double leadSeconds = 0.5;     // silence before the first sentence
    double shortestPause = 0.3;   // pauses between sentences are drawn from this range
    double longestPause = 1.2;
    double noiseDb = -50.0;       // white noise level (dB below full scale); below -120: none
    std::uint32_t seed = 1;
};

struct SpokenRecording
{
    authoring::MonoAudio audio;
    QList<authoring::Stretch> truth; // where each sentence's speech starts and ends
};

// Fails the running test (and returns an empty recording) when espeak-ng fails.
SpokenRecording speakRecording(const RecordingRecipe &recipe);

// The recording as a 16-bit mono WAV file.
QByteArray wavFile(const authoring::MonoAudio &audio);

} // namespace korvana::test
