#pragma once
// Guards a read-only text box the way the program's record and text boxes answer the
// pupil: a key that would type or edit shows the platform notice "禁止修改" and never
// reaches the text, and a right mouse press shows "禁用鼠标右键", both titled "提醒".
// Keys that only move or scroll (arrows, page keys, Home, End) and bare modifiers pass.

#include <QObject>
#include <QString>

class QAbstractScrollArea;

namespace korvana::ui {

class ReadOnlyTextGuard : public QObject
{
    Q_OBJECT
public:
    // Makes `box` read-only, takes away its context menu and guards it; the guard is a
    // child of the box.
    static ReadOnlyTextGuard *install(QAbstractScrollArea *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ReadOnlyTextGuard(QAbstractScrollArea *box);

    QAbstractScrollArea *m_box = nullptr; // the guarded box (the parent)
};

inline const QString kNoticeTitle = QStringLiteral("提醒");
inline const QString kNoEditing = QStringLiteral("禁止修改");
inline const QString kNoRightButton = QStringLiteral("禁用鼠标右键");

} // namespace korvana::ui
