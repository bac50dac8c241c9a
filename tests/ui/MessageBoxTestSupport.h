#pragma once
// Finds the program's message box while MegBox waits on it.

#include "ui/frmMsgBox.h"

#include <QApplication>

namespace korvana::test {

// The message box now shown, or nullptr.
inline frmMsgBox *shownMessageBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<frmMsgBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace korvana::test
