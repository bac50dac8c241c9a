#include "reader/FullReading.h"

#include "audio/StretchPlayer.h"
#include "content/ProgramEnv.h"
#include "reader/ItemQueries.h"
#include "reader/PointReading.h"
#include "reader/ReaderMode.h"
#include "reader/RegionLayer.h"
#include "reader/frmDialog.h"
#include "reader/mdlDialog.h"

namespace korvana::reader {
FullReading::FullReading(Context context, QObject *parent) : QObject(parent), m_context(std::move(context))
{
    tmrQuanDu.setObjectName(QStringLiteral("tmrQuanDu"));
    tmrQuanDu.setInterval(500);
    connect(&tmrQuanDu, &QTimer::timeout, this, &FullReading::tick);
    // Every stop from elsewhere (the speaker pictures, a page change, a test) leaves the
    // full-reading mode; the scheduler stops with it.
    connect(m_context.mode, &ReaderMode::changed, this, [this](ReaderMode::Mode mode) {
        if (mode != ReaderMode::Mode::FullReading)
            tmrQuanDu.stop();
    });
}

int FullReading::firstRegion() const
{
    const RegionWidget *first = nullptr;
    bool playSeen = false;
    // The first item that plays, then from there the first item with a stretch.
    for (int i = 1; i <= m_context.regions->count() && !first; ++i) {
        const std::optional<ItemInfo> item = m_context.regions->itemOf(i);
        if (!item)
            continue;
        playSeen = playSeen || item->action == ItemAction::Play;
        if (playSeen && item->hasStretch)
            first = m_context.regions->region(i);
    }
    return first ? first->index() : 0;
}

void FullReading::startOrStop()
{
    if (m_context.mode->isFullReading()) {
        m_context.stopAll();
        mdlDialog::HideBubble();
        return;
    }
    if (m_context.mode->isTestRunning())
        m_context.stopTest();
    m_context.mode->set(ReaderMode::Mode::FullReading);
    mdlDialog::ShowBubble(QStringLiteral("也可点上面的喇叭停止朗读"), m_context.startButton,
                          mdlDialog::AlignLeftOfAnchor, 10, true, mdlDialog::OverTopEdge, 9);
    const int first = firstRegion();
    // A page with nothing to read: the caption stays "停止" until the next press or a stop.
    if (first == 0)
        return;
    m_context.regions->showFrames(true);
    m_context.pointReading->setCurrentRegion(first);
    m_context.pointReading->clickRegion(first);
    tmrQuanDu.start();
}

void FullReading::tick()
{
    if (!m_context.mode->isFullReading())
        return;
    PointReading &reading = *m_context.pointReading;
    // An item still plays, or its slot (from its start) is not over yet.
    if (m_context.player->isPlaying())
        return;
    const qint64 slotMs = static_cast<qint64>(m_context.options->quandutingdun) * 1000;
    if (korvana::clock().monotonicMs() - reading.itemStartedMs() < slotMs)
        return;

    const RegionLayer &regions = *m_context.regions;
    const std::optional<ItemInfo> current = regions.itemOf(reading.currentRegion());
    double group = current ? items::stretchSource(*current).group : 0;
    int index = reading.currentRegion();
    // Bounded: a page whose every region belongs to the group just read would otherwise
    // never find a next item when repeating. After a whole round without one, the group
    // is read again.
    for (int steps = 0; steps <= 2 * (regions.count() + 1); ++steps) {
        ++index;
        if (index > regions.count()) {
            if (!m_context.options->quanduofanfu) {
                end();
                return;
            }
            // The page starts again where reading started: jump items before the first
            // item that plays would otherwise turn the page and end the repetition.
            index = firstRegion() - 1;
            if (index < 0) {
                end();
                return;
            }
            continue;
        }
        if (steps > regions.count() + 1)
            group = 0;
        const std::optional<ItemInfo> item = regions.itemOf(index);
        // A jump item after the first item that plays closes the reading order: the pass
        // ends here as at the page's end, and reading never leaves the page.
        if (item && item->action == ItemAction::Jump) {
            if (index > firstRegion())
                index = regions.count();
            continue;
        }
        reading.setCurrentRegion(index);
        if (!item)
            continue;
        if (group == 0 || item->group != group) {
            reading.clickRegion(index);
            return;
        }
    }
}

void FullReading::end()
{
    m_context.stopAll();
    m_context.playEffect(QStringLiteral("全读完成.wav"));
    mdlDialog::ShowBubble(frmDialog::GoAway, m_context.window, mdlDialog::AlignCentred, 10, false,
                          mdlDialog::OverTopEdge, 0);
    emit finished();
}

void FullReading::regionClicked(int index)
{
    m_context.pointReading->regionClicked(index);
}

void FullReading::regionHovered(int)
{
    // While the page is read aloud, resting on a region shows and plays nothing.
}

void FullReading::regionReleased(int index, Qt::MouseButton button)
{
    m_context.pointReading->regionReleased(index, button);
}

void FullReading::pageHovered() {}

void FullReading::stretchEnded()
{
    // The frames stay up between the items of a full reading.
}

} // namespace korvana::reader
