/*
 * Holds the program's single text bubble and works out where it goes. Bubble creates the frmDialog
 * on first use with the stored font size; the QPointer becomes null when that window is deleted,
 * so the next call creates a new one. ShowBubble writes its settings into the form's labels and
 * check box, and only then calls SetDialogCaption with the text. PlaceBubble is a pure calculation
 * from sizes, anchor and alignments.
 */
#include "reader/mdlDialog.h"

#include "reader/frmDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>

#include <algorithm>

namespace mdlDialog {

namespace {
QPointer<frmDialog> g_bubble;
// Kept apart from the window, so a size set before the bubble exists, or after it is unloaded,
// applies when it is next created.
int g_fontSize = frmDialog::DefaultFontSize;
} // namespace

void HideBubble()
{
    ShowBubble(QString(), nullptr, AlignCentred, 10, true, OverTopEdge, 0);
}

frmDialog *Bubble()
{
    if (!g_bubble) {
        g_bubble = new frmDialog;
        g_bubble->setFontSize(g_fontSize);
    }
    return g_bubble;
}

bool IsLoaded() { return !g_bubble.isNull(); }

// Deleting a null pointer does nothing, and the QPointer clears itself once the window is
// destroyed.
void UnloadBubble() { delete g_bubble.data(); }

void SetBubbleFontSize(int points)
{
    g_fontSize = points;
    if (g_bubble)
        g_bubble->setFontSize(points);
}

void ShowBubble(const QString &text, QWidget *anchor, int hAlign, double seconds, bool refresh, int vAlign,
                int blinks)
{
    frmDialog *bubble = Bubble();
    bubble->setAnchor(anchor);
    bubble->lblDuiQi->setText(QString::number(hAlign));
    bubble->lblDuiQiChuiZhi->setText(QString::number(vAlign));
    bubble->lblXianShiMiao->setText(QString::number(seconds));
    bubble->chkShuaXin->setChecked(refresh);
    bubble->lblTiShiCiShu->setText(QString::number(blinks));
    bubble->SetDialogCaption(text);
}

QPoint PlaceBubble(const PlacementInput &in)
{
    const int w = in.window.width();
    const int h = in.window.height();
    const int sw = in.screen.width();
    const int sh = in.screen.height();
    // An anchor that no longer exists reads as an empty rectangle at (0, 0).
    const QRect a = in.anchorGiven ? in.anchor : QRect();
    const int aLeft = a.left();
    const int aTop = a.top();
    // Clamping a negative width or height keeps aRight and aBottom at or beyond the anchor's left
    // and top.
    const int aWidth = std::max(0, a.width());
    const int aHeight = std::max(0, a.height());
    const int aRight = aLeft + aWidth;
    const int aBottom = aTop + aHeight;

    int left = in.current.x();
    int top = in.current.y();

    if (in.anchorGiven) {
        switch (in.hAlign) {
        case AlignLeftEdges: left = aLeft; break;
        case AlignCentred: left = aLeft + aWidth / 2 - w / 2; break;
        case AlignRightEdges: left = aRight - w; break;
        case AlignLeftOfAnchor: left = aLeft - w; break;
        default: break;
        }
        switch (in.vAlign) {
        case OverTopEdge:
            // OverTopEdge overlaps the anchor's top by a quarter of the bubble's height: an anchor
            // top of 200 and a bubble height of 80 give 180.
            top = aTop - h / 4;
            if (top < 0)
                top = 0;
            break;
        case Centred: top = aTop + aHeight / 2 - h / 2; break;
        case OverBottomEdge:
            // OverBottomEdge: aBottom 300 and h 80 give 300 - 80 + 20 = 240, so the bubble's lower
            // quarter hangs below the anchor.
            top = aBottom - h + h / 4;
            if (top + h > sh)
                top = sh - h;
            break;
        case AboveAnchor: top = aTop - h; break;
        case BelowAnchor: top = aBottom; break;
        default: break;
        }
    } else {
        switch (in.hAlign) {
        case AlignLeftEdges: left = 0; break;
        case AlignCentred: left = (sw - w) / 2; break;
        case AlignRightEdges:
        case AlignLeftOfAnchor: left = sw - w; break;
        default: break;
        }
        switch (in.vAlign) {
        case OverTopEdge:
        case AboveAnchor: top = 0; break;
        case Centred: top = (sh - h) / 2; break;
        case OverBottomEdge:
        case BelowAnchor: top = sh - h; break;
        default: break;
        }
    }

    // Keep on the screen: sideways by sliding, vertically by flipping to the other side of
    // the anchor.
    if (left < 0)
        left = 0;
    if (left + w > sw)
        left = sw - w;
    // Flipping is skipped when the anchor edge is 0, as for a vanished anchor. For example, an
    // anchor from 10 to 40 with an 80-pixel bubble placed AboveAnchor gives top -70, which flips
    // to 40.
    if (top < 0 && in.anchorGiven && aBottom != 0)
        top = aBottom;
    if (top + h > sh && in.anchorGiven && aTop != 0)
        top = aTop - h;
    // A flip can still leave the bubble partly off the screen (a tall anchor, an anchor at
    // the screen's top edge): the bubble then slides back onto it, the top edge winning.
    if (top + h > sh)
        top = sh - h;
    if (top < 0)
        top = 0;
    if (left < 0)
        left = 0;
    return QPoint(left, top);
}

} // namespace mdlDialog
