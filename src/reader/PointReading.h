#pragma once
// Point-reading, the reader's default activity: a click on a region plays its item's
// stretch (the whole sentence group's), frames the group, shows the text in the bubble and
// hands long stretches to segmented reading; resting on a region shows its text and, when
// the option asks for it, reads it; a jump item turns the page.

#include "reader/ItemQueries.h"
#include "reader/ReaderActivity.h"
#include "reader/ReaderOptions.h"

#include <QObject>

#include <functional>

class QWidget;

namespace modBass {
class StretchPlayer;
}

namespace korvana::reader {

class ReaderMode;
class RegionLayer;

class PointReading : public QObject, public ReaderActivity
{
    Q_OBJECT
public:
    struct Context
    {
        RegionLayer *regions = nullptr;            // the page's regions and frames
        const ReaderMode *mode = nullptr;          // full reading and tests change the rules
        modBass::StretchPlayer *player = nullptr;  // plays the stretch (tmrMp3Stop)
        const ReaderOptions *options = nullptr;    // the reader's options
        QWidget *window = nullptr;                 // the bubble's anchor at the top of the window
        QWidget *itemAnchor = nullptr;             // picWeiZhi: the bubble's anchor at an item
        std::function<void(int)> turnToPrintedPage; // TiaoDaoYe, for jump items
    };

    explicit PointReading(Context context, QObject *parent = nullptr);

    void regionClicked(int index) override;
    void regionHovered(int index) override;
    void regionReleased(int index, Qt::MouseButton button) override;
    void pageHovered() override;
    void stretchEnded() override;

    // The ordinary click on a region, also while a test runs: a test presents its question
    // through it. A recognition question shows the item's Chinese instead of playing it.
    enum class Presenting { Normally, RecognitionQuestion };
    void clickRegion(int index, Presenting how = Presenting::Normally);
    // DangQianQu set by full reading before it clicks the next region.
    void setCurrentRegion(int index) { m_currentRegion = index; }

    // XiangMuTiShiWenZi: the bubble text of a region, with the anchor placed over the
    // region of the group's first line; empty when there is none to show.
    QString bubbleText(int index);
    // BoFangXiangMu: plays the stretch of an item (its sentence group's, when it has one).
    void playItem(const ItemInfo &item);
    // A new page: nothing plays or rests under the mouse there.
    void pageChanged();
    // The regions were rebuilt (a layout pass): the frames follow the item while its stretch
    // plays and through full reading's pause after it.
    void regionsRebuilt();
    // Shows an item's text in the bubble at the configured anchor, or hides the bubble when
    // the text is empty.
    void showBubbleText(const QString &text);
    // The region of the item that plays or played last (DangQianQu); 0 for none.
    int currentRegion() const { return m_currentRegion; }
    // When the item at currentRegion() started, on the program clock (KaiShiShiKe).
    qint64 itemStartedMs() const { return m_itemStartedMs; }

signals:
    // The segmented-reading window is asked for, with the stretch set last.
    void segmentedReadingRequested();
    // An item was played by a click: the item whose stretch plays (the group's first), for
    // the segmented-reading and correction windows.
    void itemHandedOver(const korvana::reader::ItemInfo &item);
    // The mouse rests on a jump item that turns to this printed page number.
    void jumpItemHovered(int printedPage);

private:
    void showItemBubble(const QString &text);

    Context m_context;           // what this activity works with
    int m_currentRegion = 0;     // DangQianQu: region playing or played last, 0 none
    int m_hoveredRegion = -1;    // XuanTingQu: region under the mouse, -1 none
    qint64 m_itemStartedMs = 0;  // KaiShiShiKe: program-clock time the current item started
};

} // namespace korvana::reader
