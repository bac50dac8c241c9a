/*
 * Holds two vectors of child widgets of the page area, regions and frames, each with a member 0
 * outside the counted set. rebuild reuses existing regions, makes more through newRegion (which
 * forwards their signals through this layer) and deletes any left over. frameItems places frame 0
 * and rebuilds the group frames from the geometry kept by the last rebuild, so rebuild must run
 * for a page before its frames are placed. showFrames shows or hides them together.
 */
#include "reader/RegionLayer.h"

#include "reader/ReaderRules.h"
#include "ui/Twips.h"

namespace korvana::reader {
namespace {

void placeInTwips(QWidget *w, const QRect &tw)
{
    using korvana::twips::toPx;
    // Each of the four values is converted from twips to pixels on its own.
    w->setGeometry(toPx(tw.left()), toPx(tw.top()), toPx(tw.width()), toPx(tw.height()));
}

} // namespace

RegionLayer::RegionLayer(QWidget *pageArea, QObject *parent) : QObject(parent), m_pageArea(pageArea)
{
    // The template region is hidden, not connected and never counted; count() subtracts it.
    auto *templateRegion = new RegionWidget(0, pageArea);
    templateRegion->hide();
    m_regions.push_back(templateRegion);
    auto *frame0 = new FrameShape(pageArea);
    frame0->setObjectName(QStringLiteral("shpQuanDu_0"));
    m_frames.push_back(frame0);
}

RegionWidget *RegionLayer::region(int index) const
{
    // Index 0, the template, is refused like any out-of-range index.
    if (index < 1 || index > count())
        return nullptr;
    return m_regions[static_cast<size_t>(index)];
}

std::optional<ItemInfo> RegionLayer::itemOf(int index) const
{
    const RegionWidget *r = region(index);
    return r ? items::byId(r->tag()) : std::nullopt;
}

int RegionLayer::indexOfItem(qlonglong id) const
{
    for (int i = 1; i <= count(); ++i)
        if (static_cast<qlonglong>(region(i)->tag().toDouble()) == id)
            return i;
    return 0;
}

RegionWidget *RegionLayer::newRegion(int index)
{
    auto *r = new RegionWidget(index, m_pageArea);
    connect(r, &RegionWidget::clicked, this, &RegionLayer::clicked);
    connect(r, &RegionWidget::mouseMoved, this, &RegionLayer::hovered);
    connect(r, &RegionWidget::mouseReleased, this, &RegionLayer::released);
    return r;
}

void RegionLayer::clear()
{
    // Deleting from the end stops at the template, which stays.
    while (count() > 0) {
        delete m_regions.back();
        m_regions.pop_back();
    }
    dropGroupFrames();
}

bool RegionLayer::rebuild(const std::vector<ItemInfo> &pageItems, const PageGeometry &geometry, bool testRunning)
{
    // Every region is hidden first and shown only once all are placed.
    for (int i = 1; i <= count(); ++i)
        region(i)->hide();
    dropGroupFrames();
    m_geometry = geometry;

    int n = 0;
    bool anyPlays = false;
    for (const ItemInfo &item : pageItems) {
        // Items without a region use no number, so regions stay numbered 1..n without gaps.
        if (!item.makesRegion())
            continue;
        ++n;
        if (n > count())
            m_regions.push_back(newRegion(n));
        RegionWidget *r = region(n);
        placeInTwips(r, regionRect(geometry.pageTw.topLeft(), item.rect.x(), item.rect.y(), item.rect.width(),
                                   item.rect.height(), geometry.scaleX, geometry.scaleY));
        // Raising each region in turn puts later items on top, where Qt's hit testing gives them
        // the overlap.
        r->raise();
        // During a test a reused region keeps the cursor it already had.
        if (!testRunning) {
            if (item.action == ItemAction::Play)
                r->setCursorKind(RegionWidget::CursorKind::Play);
            else if (item.action == ItemAction::Jump)
                r->setCursorKind(RegionWidget::CursorKind::Jump);
        }
        // anyPlays is counted whether or not a test runs.
        anyPlays = anyPlays || item.action == ItemAction::Play;
        r->setTag(item.idText);
        // A screen reader reads the region as its item's English, or its Chinese.
        r->setAccessibleName(item.english.isEmpty() ? item.chinese : item.english);
    }
    // Members left over from an earlier build of this page would hold stale items.
    while (count() > n) {
        delete m_regions.back();
        m_regions.pop_back();
    }
    for (int i = 1; i <= count(); ++i)
        region(i)->show();
    return anyPlays;
}

void RegionLayer::dropGroupFrames()
{
    // Frame 0 is kept; only group frames are deleted.
    while (m_frames.size() > 1) {
        delete m_frames.back();
        m_frames.pop_back();
    }
}

void RegionLayer::frameItems(int index, const std::vector<ItemInfo> &group)
{
    // An index with no region leaves frame 0 where it was.
    if (RegionWidget *r = region(index))
        m_frames[0]->setGeometry(r->geometry());
    dropGroupFrames();
    const QRect page = m_geometry.pageTw;
    for (const ItemInfo &item : group) {
        auto *frame = new FrameShape(m_pageArea);
        // Names go on from the vector's size, so the first group frame is shpQuanDu_1.
        frame->setObjectName(QStringLiteral("shpQuanDu_%1").arg(m_frames.size()));
        // Group frames are not rounded to whole twips, unlike the regions.
        frame->setGeometry(korvana::twips::rectToPx(page.left() + item.rect.x() * m_geometry.scaleX,
                                                     page.top() + item.rect.y() * m_geometry.scaleY,
                                                     item.rect.width() * m_geometry.scaleX,
                                                     item.rect.height() * m_geometry.scaleY));
        m_frames.push_back(frame);
    }
}

void RegionLayer::showFrames(bool show)
{
    for (FrameShape *f : m_frames) {
        // New group frames start hidden, so showFrames(true) is needed after frameItems to show
        // them.
        f->setVisible(show);
        if (show)
            f->raise();
    }
}

bool RegionLayer::framesShown() const
{
    // Only frame 0 is asked.
    return m_frames[0]->isVisible();
}

} // namespace korvana::reader
