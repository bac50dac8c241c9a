/*
 * Pure helpers behind the settings panel's numeric boxes, bubble-position pair and placement. Box
 * text is read by roundedValue, then committedText or steppedText hold it within a NumericRange;
 * fontSizeWhileTyping accepts only whole numbers already in range, and leadingNumber reads what
 * the reader takes from a box.
 */
#include "settings/SettingsRules.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace korvana::settingspanel {

long long roundedValue(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // NaN is turned away here because clamp cannot order it.
    if (!ok || std::isnan(value))
        return 0;
    // Hold huge values at the ends of int before rounding, so no conversion overflows.
    const double held = std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<long long>(std::nearbyint(held));
}

namespace {

QString held(long long value, const NumericRange &range)
{
    if (value < range.minimum)
        return QString::number(range.minimum);
    if (value > range.maximum)
        return QString::number(range.maximum);
    return QString::number(value);
}

} // namespace

QString committedText(const QString &text, const NumericRange &range)
{
    return held(roundedValue(text), range);
}

QString steppedText(const QString &text, int step, const NumericRange &range)
{
    // The sum is a long long, so INT_MAX plus a step cannot overflow before it is held; empty text
    // with step +1 in 16–30 reads 0, becomes 1 and is held to "16".
    return held(roundedValue(text) + step, range);
}

std::optional<int> fontSizeWhileTyping(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < kFontSize.minimum || value > kFontSize.maximum)
        return std::nullopt;
    return value;
}

int leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    const bool negative = i < t.size() && t[i] == QLatin1Char('-');
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    // Held at the ends of int, as the settings file's whole numbers are.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    for (; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i)
        value = std::min(limit, value * 10 + (t[i].unicode() - '0'));
    return static_cast<int>(negative ? -value : value);
}

bool PositionPair::choose(bool top)
{
    if (m_atTop == top)
        return false;
    m_atTop = top;
    return true;
}

} // namespace korvana::settingspanel

namespace korvana::settingspanel {

QPoint panelPosition(const QRect &pageArea, const QRect &optionsButton, const QSize &panel)
{
    const int x = pageArea.x() + pageArea.width() - panel.width();
    const int y = optionsButton.y() + optionsButton.height() - panel.height();
    // Example: page area at x 0 and 800 wide with a 300-wide panel gives x 500; a button at y 550
    // and 30 high with a 400-high panel gives y 180.
    return {std::max(0, x), std::max(0, y)};
}

} // namespace korvana::settingspanel
