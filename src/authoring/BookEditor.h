#pragma once
// Every change a teacher makes to a book in the studio, each one step of an undo stack: the
// window calls these and redraws on changed(); nothing here needs a window.

#include "authoring/StudioBook.h"

#include <QObject>
#include <QUndoStack>

namespace korvana::authoring {

class BookEditor : public QObject
{
    Q_OBJECT
public:
    explicit BookEditor(QObject *parent = nullptr);

    // Opens FOLDER (its manifest.json), or starts an empty book there when it has none;
    // the undo stack starts empty. False with error set when the manifest does not read.
    bool open(const QString &folder, QString &error);
    bool save(QString &error);
    QString folder() const { return m_folder; }
    QString manifestPath() const;
    const StudioBook &book() const { return m_book; }
    QUndoStack &undoStack() { return m_undo; }

    // Copies the picture into the folder's pages/ and appends it as a page whose extent is
    // 15 twips a pixel and whose printed page number follows the last page's. The page's
    // index, or -1 with error set when the picture does not load.
    int addPagePicture(const QString &pictureFile, QString &error);
    // Adds a page from a picture held in memory (a rendered PDF page), saved as PNG.
    int addPageImage(const QImage &picture, QString &error);
    // Copies the audio file into the folder's audio/ (once) and makes it the page's track.
    bool setPageTrack(int page, const QString &audioFile, QString &error);

    // Item changes; `index` is the place in the page's reading order. Out-of-range indexes
    // change nothing.
    int addItem(int page, const QRect &twips); // the new item's index
    void removeItem(int page, int index);
    void setItemRect(int page, int index, const QRect &twips);
    void setItem(int page, int index, const StudioItem &item); // its fields; the ID is kept
    void moveItem(int page, int from, int to);                 // reading order
    void setStretch(int page, int index, double start, double end);
    // Proposals accepted as one step: items appended with fresh IDs; stretches given to the
    // page's items in reading order from item `first` on.
    void addItems(int page, const QList<StudioItem> &items, const QString &what);
    void setStretches(int page, int first, const QList<QPair<double, double>> &stretches, const QString &what);

signals:
    // The book changed (an edit, an undo or a redo, or another book was opened).
    void changed();

private:
    class Change;
    bool validItem(int page, int index) const;
    // Pushes the step from the current book to `after` (nothing when they are equal).
    void apply(const StudioBook &after, const QString &what);
    void replace(const StudioBook &book);
    QString copyIn(const QString &file, const QString &subfolder, QString &error) const;

    QString m_folder;     // the manifest folder
    StudioBook m_book;    // the book as edited
    QUndoStack m_undo;    // one step a change
};

} // namespace korvana::authoring
