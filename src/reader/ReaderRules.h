#pragma once
// The reader's arithmetic, free of windows: fitting the page, the zoom label, the page
// corners, region rectangles, the jump box's number, the bubble text of an item, the
// choice of a full-screen mode and placing the window in the work area. All lengths are
// twips unless a name says pixels.

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace korvana::reader {

// Nearest whole number, a half going to the even neighbour.
int roundHalfEven(double v);

// Where the page picture goes in a page area of areaW x areaH: fitted to the design
// aspect yeKuan:yeGao, never wider than the page row's 坐标宽 (then 坐标宽 x 坐标高),
// centred.
QRect fitPage(int areaW, int areaH, int yeKuan, int yeGao, int pageRight, int pageBottom);

// "64%" for a page shown at 80 % by 80 %; "%" below 0.5 %.
QString zoomLabel(double biLiKuan, double biLiGao);

// The step of a page turn's transition in pixels: the whole number nearest to 50 x zoom / 100
// (halves to even), the zoom being the number at the start of the zoom label; at least 1,
// so that every transition ends ("64%" 32, "100%" 50, "1%" 1).
int turnStep(const QString &zoomLabel);

// The page-corner picture of index 0 (bottom left) or 1 (bottom right) of a page rectangle.
QRect cornerRect(int index, const QRect &page);

// An item's rectangle on the displayed page; each value rounded to whole twips.
QRect regionRect(const QPoint &pageTopLeft, double left, double top, double width, double height, double biLiKuan,
                 double biLiGao);

// The number at the start of the jump box's text (leading blanks skipped, 0 when there is
// none), to the nearest whole number with halves to even: "12abc" 12, "2.5" 2, "3.5" 4.
int jumpBoxNumber(const QString &text);

// English text broken into one sentence a line (CR LF) after ". ", "? " and "! ", except
// that an ellipsis does not end a sentence.
QString breakSentences(const QString &english);
// The bubble text of an item: Chinese line first, then the English sentences; no line
// break at the start or the end.
QString bubbleText(const QString &chinese, const QString &english);

// The display modes as the listing gives them: "800_600|1|1024_768", landscape only,
// each once.
QString listModes(const QList<QSize> &modes);
// The full-screen mode: the narrowest landscape mode narrower than the present screen in
// which the needed size fits; nothing when none does.
std::optional<QSize> chooseFullScreenMode(const QSize &neededPx, const QSize &currentPx, const QString &modeList);

// Left and top for a window of w x h centred in the work area (both in twips).
QPoint centerInWorkArea(const QRect &workArea, int w, int h);
// The window moved and shrunk to lie inside the work area; nothing when it would vanish.
std::optional<QRect> fitToWorkArea(const QRect &window, const QRect &workArea);

} // namespace korvana::reader
