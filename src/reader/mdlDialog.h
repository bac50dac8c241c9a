#pragma once
// The text bubble: one small floating window for the whole program that shows a text
// beside the spot it belongs to, stays on top without taking the focus, and fades away
// after a while or when the mouse touches it.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;
class frmDialog;

namespace mdlDialog {

// Horizontal alignments against the anchor (or the screen).
enum HAlign { AlignLeftEdges = 0, AlignCentred = 1, AlignRightEdges = 2, AlignLeftOfAnchor = 3 };
// Vertical alignments against the anchor (or the screen).
enum VAlign { OverTopEdge = 0, Centred = 1, OverBottomEdge = 2, AboveAnchor = 3, BelowAnchor = 4 };

// Shows `text` in the bubble. "" or "[要消失]" asks it to go away (it fades out if shown).
// anchor: the widget to place against; nullptr places against the screen.
// seconds: how long the text stays before it fades (at most 60 count).
// refresh: show again even when the bubble already shows the same text.
// blinks: how many 300 ms steps the red frame blinks; 0 for no frame.
void ShowBubble(const QString &text, QWidget *anchor, int hAlign, double seconds, bool refresh, int vAlign,
                int blinks);

// Hides the bubble: an empty text, shown again even if the same.
void HideBubble();

// The bubble window, loaded on first use.
frmDialog *Bubble();
// True when the bubble has been loaded (and not unloaded since).
bool IsLoaded();
// Unloads the bubble (the reader does this when it closes).
void UnloadBubble();
// The bubble's font size in points (the reader sets it from the settings at start-up).
void SetBubbleFontSize(int points);

// Where the bubble goes, in pixels relative to the screen's top-left corner.
struct PlacementInput
{
    QSize window;           // the bubble's size
    bool anchorGiven = false; // an anchor was named (even one that no longer exists)
    QRect anchor;           // its rectangle; empty when it no longer exists
    QSize screen;
    int hAlign = AlignCentred;
    int vAlign = OverTopEdge;
    QPoint current;         // the bubble's present top-left, kept for unknown alignments
};
QPoint PlaceBubble(const PlacementInput &in);

} // namespace mdlDialog
