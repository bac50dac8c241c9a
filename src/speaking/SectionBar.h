#pragma once
// The bar of the segmented-reading window and the red section on it, in twips. The bar
// stands for the whole stretch of unit audio; the section marks the part to read. The
// section lives on the bar's scale, so it keeps its place from one stretch to the next.

namespace korvana::speaking {

class SectionBar
{
public:
    // The bar at `barLeft` with `barWidth` (imgFenDuan); the section starts over the whole bar.
    SectionBar(double barLeft, double barWidth);

    double barLeft() const { return m_barLeft; }
    double barWidth() const { return m_barWidth; }
    double sectionLeft() const { return m_left; }   // left of shpFenDuan
    double sectionWidth() const { return m_width; } // width of shpFenDuan

    // A left click at x (from the bar's left edge) moves the section's start there and keeps
    // its end; a right click moves its end there. A width that is not positive becomes 0.
    void leftClick(double x);
    void rightClick(double x);

    // Seconds from the stretch's start to where a middle click at x seeks.
    double seekOffset(double x, double stretchLength) const;
    // Seconds from the stretch's start to the section's start and to its end.
    double startOffset(double stretchLength) const;
    double endOffset(double stretchLength) const;

    // The progress width (picFenDuan) for `played` seconds into a stretch of `stretchLength`:
    // nothing (a negative value) when none has been played or the stretch is empty.
    double progressWidth(double played, double stretchLength) const;
    // The progress width that makes a progress bar starting at `progressLeft` end where the
    // section ends.
    double progressToSectionEnd(double progressLeft) const;

private:
    double m_barLeft;  // left of the bar, twips
    double m_barWidth; // width of the bar, twips
    double m_left;     // left of the red section, twips
    double m_width;    // width of the red section, twips
};

} // namespace korvana::speaking
