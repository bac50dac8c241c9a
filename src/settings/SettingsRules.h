#pragma once
// The rules of the settings panel, apart from its window: the numeric boxes' ranges,
// reading and rounding, the arrows, the font size that follows the typing, and the pair
// of bubble positions that act as radio buttons.

#include "content/SettingsKeys.h"

#include <QString>

#include <optional>

namespace korvana::settingspanel {

// A numeric box: its key and the range the panel keeps it in.
struct NumericRange
{
    settings::IntKey key;
    int minimum;
    int maximum;
};

inline constexpr NumericRange kFontSize{settings::shuye::tishizihao, 16, 30};     // txtZiHao
inline constexpr NumericRange kPause{settings::shuye::quandutingdun, 0, 20};      // txtTingDun
inline constexpr NumericRange kLongest{settings::shuye::zuichangmiao, 10, 99};    // txtZuiChang

// The text read as a number, rounded to the nearest whole number with halves going to the
// even neighbour. Text that is not a number (or not a finite one) reads as 0; numbers
// beyond the range of int are held at its ends.
long long roundedValue(const QString &text);

// The text a box shows after it is left: the rounded value held within the range.
QString committedText(const QString &text, const NumericRange &range);

// The text after an arrow click: the rounded value moved by `step` (-1 or +1), held within
// the range.
QString steppedText(const QString &text, int step, const NumericRange &range);

// The font size the bubble takes while the pupil types: the text when it reads as a whole
// number within the font-size range, otherwise nothing (the bubble keeps its size).
std::optional<int> fontSizeWhileTyping(const QString &text);

// The number the reader takes from a box: the text's leading whole number (0 without one).
int leadingNumber(const QString &text);

// The bubble position pair (在窗口顶端显示提示 / 或跟随句子显示提示): exactly one of them is
// ticked. The key zhongwentishiweizhi stores whether the top one is.
class PositionPair
{
public:
    explicit PositionPair(bool atTop = false) : m_atTop(atTop) {}
    bool atTop() const { return m_atTop; }
    // A click on the top picture (top = true) or on the follow-the-sentence one. Returns
    // true when the choice changed (and must be written); clicking the ticked one does not.
    bool choose(bool top);

private:
    bool m_atTop; // the top picture is the ticked one
};

} // namespace korvana::settingspanel

#include <QPoint>
#include <QRect>
#include <QSize>

namespace korvana::settingspanel {

// Where the panel goes inside the reader: its right edge on the right edge of the page
// area, its bottom level with the bottom of the 选项 button (both rectangles in the
// reader's coordinates), but never past the reader's top-left corner.
QPoint panelPosition(const QRect &pageArea, const QRect &optionsButton, const QSize &panel);

} // namespace korvana::settingspanel
