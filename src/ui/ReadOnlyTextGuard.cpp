#include "ui/ReadOnlyTextGuard.h"

#include "ui/PlatformServices.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace korvana::ui {
namespace {

// A key that would put text in or take it out; moving keys and modifiers are not.
bool editsText(const QKeyEvent &key)
{
    if (!key.text().isEmpty())
        return true;
    switch (key.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Insert:
    case Qt::Key_Paste:
    case Qt::Key_Cut:
        return true;
    default:
        return false;
    }
}

} // namespace

ReadOnlyTextGuard *ReadOnlyTextGuard::install(QAbstractScrollArea *box)
{
    return box ? new ReadOnlyTextGuard(box) : nullptr;
}

ReadOnlyTextGuard::ReadOnlyTextGuard(QAbstractScrollArea *box) : QObject(box), m_box(box)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) {
        plain->setReadOnly(true);
        // The caret stays visible so that the box can show where the text ends.
        plain->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    } else if (auto *rich = qobject_cast<QTextEdit *>(box)) {
        rich->setReadOnly(true);
        rich->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    box->installEventFilter(this);
    box->viewport()->installEventFilter(this);
}

bool ReadOnlyTextGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_box && editsText(*static_cast<QKeyEvent *>(event))) {
            showPlatformNotice(m_box, {kNoticeTitle, kNoEditing, NoticeIcon::Information});
            return true;
        }
        break;
    case QEvent::ShortcutOverride:
        // Editing shortcuts (paste, cut, undo) come here first: claim them so that they
        // arrive as key presses and get the notice.
        if (watched == m_box && editsText(*static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (watched == m_box->viewport() && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            showPlatformNotice(m_box, {kNoticeTitle, kNoRightButton, NoticeIcon::Information});
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvana::ui
