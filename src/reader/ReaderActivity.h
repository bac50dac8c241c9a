#pragma once
// An activity of the reader: what the page regions do while it is active. Point-reading is
// the default; full reading and the tests are further activities. The reader forwards the
// regions' events to the active one, the way an editor forwards canvas events to its tool.

#include <Qt>

namespace korvana::reader {

class ReaderActivity
{
public:
    virtual ~ReaderActivity() = default;

    virtual void regionClicked(int index) = 0;
    virtual void regionHovered(int index) = 0;
    virtual void regionReleased(int index, Qt::MouseButton button) = 0;
    // The mouse moved over the page outside every region.
    virtual void pageHovered() = 0;
    // The stretch being played has ended.
    virtual void stretchEnded() = 0;
};

} // namespace korvana::reader
