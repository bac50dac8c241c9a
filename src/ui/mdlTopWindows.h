#pragma once
// Makes a window stay above every other window.

class QWidget;

namespace mdlTopWindows {

// Sets the top-level window of `window` topmost. Position and size stay as they are; a
// shown window stays shown (and is not activated by the change). nullptr does nothing.
void SetTopWindow(QWidget *window);

} // namespace mdlTopWindows
