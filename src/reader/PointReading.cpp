/*
 * Turns region events into point-reading. Hover shows the bubble and may read the item, while a
 * click plays the stretch source's start-to-end range, frames its group and may ask for segmented
 * reading. A jump item turns the page instead. m_currentRegion and m_hoveredRegion carry state
 * between calls, and pageChanged resets both. regionsRebuilt reframes m_currentRegion after a
 * layout pass, and ReaderMode's full-reading and test queries switch parts of this off.
 */
#include "reader/PointReading.h"

#include "audio/StretchPlayer.h"
#include "audio/modBass.h"
#include "content/ProgramEnv.h"
#include "content/SettingsKeys.h"
#include "reader/ReaderMode.h"
#include "reader/ReaderRules.h"
#include "reader/RegionLayer.h"
#include "reader/frmDialog.h"
#include "reader/mdlDialog.h"

#include <QWidget>

namespace korvana::reader {

PointReading::PointReading(Context context, QObject *parent) : QObject(parent), m_context(std::move(context)) {}

QString PointReading::bubbleText(int index)
{
    const std::optional<ItemInfo> item = m_context.regions->itemOf(index);
    // No item at the index, or the bubble option off, gives the empty text that callers take as
    // nothing to show.
    if (!item || !m_context.options->xianshitishi)
        return {};
    // The first item of a sentence group holds the text of the whole group; the bubble
    // points at the lowest region showing it.
    const ItemInfo source = items::stretchSource(*item);
    RegionWidget *anchor = m_context.regions->region(index);
    // Only a grouped item (group not 0) moves the anchor to the region of its group's source item;
    // when that region is not found the item's own region stays the anchor.
    if (item->group != 0) {
        if (RegionWidget *first = m_context.regions->region(m_context.regions->indexOfItem(source.id)))
            anchor = first;
    }
    m_context.itemAnchor->setGeometry(anchor->geometry());
    const QString zh = m_context.options->zhongwentishi ? source.chinese : QString();
    const QString en = m_context.options->yingwentishi ? source.english : QString();
    return korvana::reader::bubbleText(zh, en);
}

void PointReading::showItemBubble(const QString &text)
{
    // zhongwentishiweizhi chooses the place: centred over the window's top edge, or above
    // picWeiZhi with right edges aligned.
    if (m_context.options->zhongwentishiweizhi)
        mdlDialog::ShowBubble(text, m_context.window, mdlDialog::AlignCentred, 10, false, mdlDialog::OverTopEdge, 0);
    else
        mdlDialog::ShowBubble(text, m_context.itemAnchor, mdlDialog::AlignRightEdges, 10, false,
                              mdlDialog::AboveAnchor, 0);
}

void PointReading::showBubbleText(const QString &text)
{
    // An empty text still calls ShowBubble, passing frmDialog::GoAway in place of a text.
    if (text.isEmpty())
        mdlDialog::ShowBubble(frmDialog::GoAway, m_context.window, mdlDialog::AlignCentred, 10, false,
                              mdlDialog::OverTopEdge, 0);
    else
        showItemBubble(text);
}

void PointReading::regionHovered(int index)
{
    // Repeated hover events over the same region return here, so the bubble and hover reading run
    // once per entry into a region; full reading and tests ignore hover entirely.
    if (m_context.mode->isFullReading() || m_context.mode->isTestRunning() || index == m_hoveredRegion)
        return;
    m_hoveredRegion = index;
    const QString text = bubbleText(index);
    if (!text.isEmpty())
        showItemBubble(text);
    // Hover reading looks at the item the bubble text came from: the group's first item
    // while the bubble is on, else the item itself.
    std::optional<ItemInfo> item = m_context.regions->itemOf(index);
    // The jump check uses the hovered item itself, before it may be replaced by its group's source
    // below.
    if (item && item->action == ItemAction::Jump)
        emit jumpItemHovered(roundHalfEven(item->jumpTo));
    if (item && m_context.options->xianshitishi)
        item = items::stretchSource(*item);
    // Hover reading goes through regionClicked, the same path a click takes.
    if (m_context.options->yidaolangdu && item && item->action == ItemAction::Play)
        regionClicked(index);
}

void PointReading::pageHovered()
{
    if (m_context.mode->isFullReading())
        return;
    mdlDialog::HideBubble();
    // Back to -1 so hovering the same region again counts as a new entry.
    m_hoveredRegion = -1;
}

void PointReading::regionClicked(int index)
{
    // While a test runs a click is an answer, which the test judges.
    if (m_context.mode->isTestRunning())
        return;
    clickRegion(index);
}

void PointReading::clickRegion(int index, Presenting how)
{
    const std::optional<ItemInfo> item = m_context.regions->itemOf(index);
    if (!item)
        return;
    // Only Presenting::Normally turns the page; either way a jump item plays nothing.
    if (item->action == ItemAction::Jump) {
        // A question is never a reason to leave the page.
        if (how == Presenting::Normally)
            m_context.turnToPrintedPage(roundHalfEven(item->jumpTo));
        return;
    }
    if (item->action != ItemAction::Play)
        return;

    // The group is framed before the recognition branch, so a recognition question frames it too;
    // the frames are shown only outside tests when the tuchuxianshi setting reads on.
    m_context.regions->frameItems(index, items::ofGroup(item->group));
    if (!m_context.mode->isTestRunning() && settings::readStrictlyOn(settings::shuye::tuchuxianshi))
        m_context.regions->showFrames(true);

    if (how == Presenting::RecognitionQuestion) {
        if (!item->chinese.isEmpty())
            mdlDialog::ShowBubble(item->chinese, m_context.window, mdlDialog::AlignCentred, 10, true,
                                  mdlDialog::Centred, 9);
        return;
    }

    m_currentRegion = index;
    const ItemInfo source = items::stretchSource(*item);
    playItem(source);
    m_itemStartedMs = korvana::clock().monotonicMs();

    if (!m_context.mode->isFullReading()) {
        // A long stretch is better practised in parts: hand it to segmented reading.
        const modBass::EngineState &audio = modBass::state();
        // Read right after playItem: with zuichangmiao 5, a stretch whose DuanZhongDian minus
        // DuanQiDian is 7 asks for segmented reading; zuichangmiao 0, empty English text or a song
        // never asks.
        if (!source.english.isEmpty() && m_context.options->zuichangmiao != 0 && !source.isSong()
            && audio.DuanZhongDian - audio.DuanQiDian > static_cast<float>(m_context.options->zuichangmiao))
            emit segmentedReadingRequested();
    } else {
        showBubbleText(bubbleText(index));
    }
    emit itemHandedOver(source);
}

void PointReading::regionReleased(int, Qt::MouseButton button)
{
    // Only a right-button release asks for segmented reading; other buttons do nothing.
    if (button == Qt::RightButton)
        emit segmentedReadingRequested();
}

void PointReading::playItem(const ItemInfo &item)
{
    const ItemInfo source = items::stretchSource(item);
    m_context.player->play(source.start, source.end);
}

void PointReading::stretchEnded()
{
    if (!m_context.mode->isFullReading())
        m_context.regions->showFrames(false);
}

void PointReading::pageChanged()
{
    // 0 and -1 are the none values of the two regions.
    m_currentRegion = 0;
    m_hoveredRegion = -1;
}

void PointReading::regionsRebuilt()
{
    // The frames follow the item while it plays, and through full reading's pause after it.
    if (!m_context.player->isPlaying() && !(m_context.mode->isFullReading() && m_context.regions->framesShown()))
        return;
    // Reached only while a stretch plays or full reading still shows frames in its pause; the
    // stored index is framed again in the rebuilt layer.
    if (const std::optional<ItemInfo> item = m_context.regions->itemOf(m_currentRegion)) {
        m_context.regions->frameItems(m_currentRegion, items::ofGroup(item->group));
        m_context.regions->showFrames(true);
    }
}

} // namespace korvana::reader
