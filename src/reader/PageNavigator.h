#pragma once
// The shown page and every way of changing it: the page corners and 上一页/下一页, the
// jump box and 跳页, 目录, jump items, and the page read last. Showing a page sets the page
// cursor (DangQianShuYeHao), puts up the picture and loads the page's audio by the key rule;
// the reader wraps that into its page change (muShuYeGengHuan), which also stops what runs
// and rebuilds the regions. When a page-turn effect is chosen, the pictures of the page
// before and after a change are kept and the transition plays them on the stage: the
// horizontal one for the page buttons and corners, the vertical one for every jump. The
// pages likely to come next are made ready ahead by the prefetcher.

#include <QObject>

#include <functional>

#include <QPixmap>

namespace korvana::reader {

class PagePrefetcher;
class PageTransition;
struct ReaderControls;

class PageNavigator : public QObject
{
    Q_OBJECT
public:
    // TiaoDaoYe's results.
    enum JumpResult { AlreadyShown = 0, Turned = 1, NoSuchPage = 2 };

    struct Context
    {
        const ReaderControls *controls = nullptr;              // page picture, snapshots, buttons, jump box
        std::function<void(const QString &key)> changePage;    // the reader's whole page change
        std::function<int()> speed;                            // the speed control, percent
        std::function<int()> transitionEffect;                 // the chosen page-turn effect, 0 none
        PageTransition *transition = nullptr;                  // plays the transitions on picDisp
        PagePrefetcher *prefetcher = nullptr;                  // pages made ready ahead
        std::function<void()> stopTest;                        // ends a running test, before the cursor moves
    };

    explicit PageNavigator(Context context, QObject *parent = nullptr);

    // The page's own part of a page change: cursor, picture, audio. True when the page's
    // audio was loaded (the stretch set before is gone with the audio it was in).
    bool showPage(const QString &key);
    // TiaoDaoYe: turns to the page that carries the printed page number n.
    JumpResult jumpToPrintedPage(int n);
    // cmdFanYe_Click: one page back (0) or on (1); the first and the last page stay.
    void turn(int direction);
    // cmdTiaoYe_Click: the number at the start of the jump box, written back and jumped to.
    void jumpBoxEntered();
    // cmdMuLu_Click: the contents, which carry page number 0.
    void openContents();
    // The page a jump to printed page n would show is made ready ahead.
    void prefetchPrintedPage(int n);

private:
    void stopTest();
    void showPicture();
    void prefetchNeighbours();
    void pageResized();
    QPixmap snapshot() const;
    QPixmap snapshotOldPage();
    QPixmap snapshotNewPage();

    Context m_context; // what the navigator works with
};

} // namespace korvana::reader
