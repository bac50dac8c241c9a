/*
 * Keeps the red section as a left edge and width in the bar's twips, and turns places on the bar
 * into seconds of the current stretch by plain proportion: bar width is to stretch length as a
 * distance on the bar is to seconds.
 */
#include "speaking/SectionBar.h"

namespace korvana::speaking {

SectionBar::SectionBar(double barLeft, double barWidth)
    : m_barLeft(barLeft), m_barWidth(barWidth), m_left(barLeft), m_width(barWidth)
{
}

void SectionBar::leftClick(double x)
{
    // The end is saved before the start moves, so a left click keeps it: with the section over the
    // whole bar (75..7365), a click at x = 1000 gives left 1075 and width 6290; a click past the
    // end gives width 0.
    const double end = m_left + m_width;
    m_left = m_barLeft + x;
    m_width = end - m_left;
    if (!(m_width > 0))
        m_width = 0;
}

void SectionBar::rightClick(double x)
{
    m_width = m_barLeft + x - m_left;
    if (!(m_width > 0))
        m_width = 0;
}

double SectionBar::seekOffset(double x, double stretchLength) const
{
    return m_barWidth > 0 ? x / m_barWidth * stretchLength : 0;
}

double SectionBar::startOffset(double stretchLength) const
{
    return m_barWidth > 0 ? (m_left - m_barLeft) / m_barWidth * stretchLength : 0;
}

double SectionBar::endOffset(double stretchLength) const
{
    return m_barWidth > 0 ? (m_left + m_width - m_barLeft) / m_barWidth * stretchLength : 0;
}

double SectionBar::progressWidth(double played, double stretchLength) const
{
    // Nothing played yet, or a zero-length stretch, gives -1 so the caller leaves the progress as
    // it is.
    if (!(played > 0) || stretchLength == 0)
        return -1;
    return played / stretchLength * m_barWidth;
}

double SectionBar::progressToSectionEnd(double progressLeft) const
{
    return m_left + m_width - progressLeft;
}

} // namespace korvana::speaking
