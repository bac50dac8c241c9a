#pragma once
// The clickable regions laid over the page picture (imgDianDu), the red frames of the
// item being read (shpQuanDu) and the regions' cursors. Regions are numbered 1..n in the
// order of the page's items; member 0 of both arrays is the design-time template. Region
// events are passed on as signals; the reader forwards them to its active activity.

#include "reader/ItemQueries.h"
#include "reader/ReaderWidgets.h"

#include <QObject>
#include <QRect>

#include <vector>

namespace korvana::reader {

// The displayed page: where it lies in the page area and its scale.
struct PageGeometry
{
    QRect pageTw;     // the page picture in the page area, twips
    double scaleX = 0; // BiLiKuan: displayed width / the page's width in its coordinates
    double scaleY = 0; // BiLiGao: the same for the height
};

class RegionLayer : public QObject
{
    Q_OBJECT
public:
    // Regions and frames are children of pageArea (picShuYe).
    explicit RegionLayer(QWidget *pageArea, QObject *parent = nullptr);

    // Rebuilds the regions of a page (JianLiDianDuQu): one for each item that plays or
    // jumps, later items on top. While a test runs the cursors stay as they are. Returns
    // whether any region's item plays.
    bool rebuild(const std::vector<ItemInfo> &pageItems, const PageGeometry &geometry, bool testRunning);
    // Removes every region (a new page comes).
    void clear();

    int count() const { return static_cast<int>(m_regions.size()) - 1; }
    // Region 1..count(); nullptr otherwise.
    RegionWidget *region(int index) const;
    // The item a region shows, found by the region's tag; none for a region that does not
    // exist or whose item is gone.
    std::optional<ItemInfo> itemOf(int index) const;
    // The lowest-numbered region showing this item; 0 when none does.
    int indexOfItem(qlonglong id) const;
    const std::vector<RegionWidget *> &regions() const { return m_regions; }
    const std::vector<FrameShape *> &frames() const { return m_frames; }
    const PageGeometry &geometry() const { return m_geometry; }

    // Frame 0 over region index, the group frames replaced by one for each given item.
    void frameItems(int index, const std::vector<ItemInfo> &group);
    // XianShiKuang: shows or hides every frame, the shown ones in front.
    void showFrames(bool show);
    bool framesShown() const;

signals:
    void clicked(int index);
    void hovered(int index);
    void released(int index, Qt::MouseButton button);

private:
    void dropGroupFrames();
    RegionWidget *newRegion(int index);

    QWidget *m_pageArea;                  // picShuYe: the parent of regions and frames
    std::vector<RegionWidget *> m_regions; // imgDianDu: member 0 the template, 1..n the regions
    std::vector<FrameShape *> m_frames;    // shpQuanDu: member 0 the current region's frame
    PageGeometry m_geometry;               // the page the regions were laid out for
};

} // namespace korvana::reader
