#pragma once
// Builders of small books for reader tests: page pictures, a tone as WAV audio, and page
// and item rows laid out for a 400 x 500 px page (6000 x 7500 twips) at natural size.

#include "BookFixture.h"

#include <QByteArray>
#include <QColor>
#include <QRect>

#include <vector>

namespace korvana::test {

// A PNG page picture of w x h pixels.
QByteArray pagePicture(int w, int h, QColor colour = QColor(250, 250, 240));
// One second of a quiet tone as a 16-bit mono WAV file at 8 kHz.
QByteArray toneWav(int hz);
// Tones one after the other, each secondsEach long (0 Hz is silence), as the same kind of file.
QByteArray toneSequenceWav(const std::vector<int> &hz, double secondsEach);
// A 400 x 500 px page carrying the printed page numbers first..last (a null QVariant for
// none), with a unit track key or its own audio.
PageRow readerPage(const char *key, int order, QVariant first, QVariant last, QVariant unitKey = {},
                   QVariant ownAudio = {});
// An item that plays start..end seconds, at rect (twips of the page).
ItemRow readerItem(qlonglong id, const char *pageKey, int order, QRect rect, double start, double end);

} // namespace korvana::test
