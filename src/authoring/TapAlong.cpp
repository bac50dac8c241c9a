/*
 * Keeps tap times in a rising list: item i runs from tap i to tap i+1, and the last item runs from
 * its tap to the time finish() records. begin() resets everything; a tap made after every item has
 * started calls finish().
 */
#include "authoring/TapAlong.h"

#include <algorithm>

namespace korvana::authoring {

void TapAlong::begin(int firstItem, int itemCount)
{
    m_first = firstItem;
    m_count = std::max(0, itemCount);
    m_taps.clear();
    m_end = -1;
    m_running = m_count > 0;
}

int TapAlong::nextItem() const
{
    return m_taps.size() < m_count ? m_first + static_cast<int>(m_taps.size()) : -1;
}

bool TapAlong::tap(double seconds)
{
    // Negative, NaN or out-of-order times are dropped without changing any state.
    if (!m_running || !(seconds >= 0) || (!m_taps.isEmpty() && seconds < m_taps.last()))
        return m_running;
    if (m_taps.size() == m_count) {
        finish(seconds);
        return false;
    }
    m_taps.append(seconds);
    return true;
}

void TapAlong::finish(double seconds)
{
    if (!m_running)
        return;
    m_running = false;
    // With no taps, or a finish time not after the last tap, m_end stays -1 and the last item gets
    // no stretch.
    if (!m_taps.isEmpty() && seconds > m_taps.last())
        m_end = seconds;
}

QList<QPair<double, double>> TapAlong::stretches() const
{
    QList<QPair<double, double>> out;
    for (int i = 0; i + 1 < m_taps.size(); ++i)
        out.append({m_taps.at(i), m_taps.at(i + 1)});
    if (!m_taps.isEmpty() && m_end >= 0)
        out.append({m_taps.last(), m_end});
    return out;
}

} // namespace korvana::authoring
