#pragma once
// The start-up window that shows the pupil's books side by side: each cover with its name,
// large enough for a child to click; a book that cannot be opened is shown greyed with the
// reason. "添加书本…" adds a folder chosen by the pupil (remembered, not copied).

#include "shelf/BookShelf.h"

#include <QDialog>
#include <QList>

#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace korvana::shelf {

class ShelfWindow : public QDialog
{
    Q_OBJECT
public:
    // Asks for a folder to add; returns it, or empty when the pupil cancels.
    using FolderChooser = std::function<QString(QWidget *parent)>;

    // `findBooks` gives the books to show; it runs again after a folder is added.
    ShelfWindow(std::function<QList<ShelfBook>()> findBooks, ShelfMemory memory, QWidget *parent = nullptr);

    // Replaces the folder dialog (tests).
    void setFolderChooser(FolderChooser chooser) { m_chooser = std::move(chooser); }
    // The chosen book's folder once the window was accepted.
    QString chosenFolder() const { return m_chosen; }
    // The cover button of each book, in shelf order (tests click them).
    const QList<QToolButton *> &coverButtons() const { return m_covers; }
    QPushButton *addButton() const { return m_add; }

    // Adds a folder as if the pupil had chosen it.
    void addFolder(const QString &folder);

private:
    void refresh();
    void choose(const QString &folder);

    std::function<QList<ShelfBook>()> m_findBooks; // finds the books to show
    ShelfMemory m_memory;                           // the last choice and the added folders
    FolderChooser m_chooser;                        // asks the pupil for a folder
    QGridLayout *m_grid = nullptr;                  // the covers, several a row
    QLabel *m_message = nullptr;                    // what went wrong with the last addition
    QPushButton *m_add = nullptr;                   // 添加书本…
    QList<QToolButton *> m_covers;                  // one a book, in shelf order
    QString m_chosen;                               // the folder clicked
};

} // namespace korvana::shelf
