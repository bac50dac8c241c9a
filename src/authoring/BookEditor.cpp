/*
 * Holds the book open in the studio and makes each edit one undoable step. Every public edit
 * copies m_book, changes the copy and hands it to apply. apply pushes a Change that keeps both
 * whole books, and since QUndoStack::push runs redo at once, replace installs the new book and
 * emits changed. Undo and redo also go through replace, so the window only needs to listen to
 * changed. Pictures and audio are brought into the book's folder by copyIn, so the book names them
 * by paths relative to that folder.
 */
#include "authoring/BookEditor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QUndoCommand>

#include <algorithm>

namespace korvana::authoring {

// One step: the book before and after it. Books are small (hundreds of items), so a copy of
// the whole is cheaper to get right than a command for every kind of change.
class BookEditor::Change : public QUndoCommand
{
public:
    Change(BookEditor &editor, StudioBook before, StudioBook after, const QString &what)
        : QUndoCommand(what), m_editor(editor), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    // Both directions install a whole book through replace, so each one emits changed.
    void undo() override { m_editor.replace(m_before); }
    void redo() override { m_editor.replace(m_after); }

private:
    // The undo stack is a member of this editor, so its steps are destroyed with it and this
    // reference never outlives the editor.
    BookEditor &m_editor; // the editor whose book this changes
    StudioBook m_before;  // the book before the step
    StudioBook m_after;   // the book after it
};

BookEditor::BookEditor(QObject *parent)
    : QObject(parent)
{
}

bool BookEditor::open(const QString &folder, QString &error)
{
    StudioBook book;
    if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("manifest.json")))) {
        if (!loadStudioBook(folder, book, error))
            return false;
    } else if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot make the folder '%1'").arg(folder);
        return false;
    }
    m_folder = QFileInfo(folder).absoluteFilePath();
    // Steps from a previous book are dropped before the new book is installed; setClean then marks
    // the loaded book, or the empty one for a new folder, as the saved state.
    m_undo.clear();
    replace(book);
    m_undo.setClean();
    return true;
}

bool BookEditor::save(QString &error)
{
    if (!saveStudioBook(m_folder, m_book, error))
        return false;
    // The stack is marked clean only after the write succeeded, so a failed save still shows
    // unsaved changes.
    m_undo.setClean();
    return true;
}

QString BookEditor::manifestPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("manifest.json"));
}

QString BookEditor::copyIn(const QString &file, const QString &subfolder, QString &error) const
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read '%1': %2").arg(file, in.errorString());
        return {};
    }
    // The whole file is read first so its bytes can be compared with files already in the folder.
    const QByteArray bytes = in.readAll();
    const QDir dir(m_folder);
    dir.mkpath(subfolder);
    // A file already inside the folder is used where it lies; another one is copied under a
    // name that does not replace a different file of the same name.
    const QString relative = dir.relativeFilePath(QFileInfo(file).absoluteFilePath());
    // relativeFilePath starts with ".." for a file outside the folder and stays absolute for one
    // on another drive; any other result lies inside and is returned as it is.
    if (!relative.startsWith(QLatin1String("..")) && !QFileInfo(relative).isAbsolute())
        return relative;
    const QFileInfo info(file);
    QString name = subfolder + QLatin1Char('/') + info.fileName();
    // Same name with the same bytes is reused; otherwise a number is added before the suffix:
    // "pages/a.b.png" taken by other bytes tries "pages/a.b-2.png", then "-3", until a name is
    // free or matches.
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n) {
        QFile existing(dir.filePath(name));
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
            return name;
        name = QStringLiteral("%1/%2-%3.%4").arg(subfolder, info.completeBaseName()).arg(n).arg(info.suffix());
    }
    QFile out(dir.filePath(name));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        error = QStringLiteral("cannot write '%1': %2").arg(out.fileName(), out.errorString());
        return {};
    }
    return name;
}

int BookEditor::addPagePicture(const QString &pictureFile, QString &error)
{
    QImageReader reader(pictureFile);
    // The size comes from the picture's header, without decoding the whole picture.
    const QSize size = reader.size();
    if (!reader.canRead() || size.isEmpty()) {
        error = QStringLiteral("'%1' is not a picture: %2").arg(pictureFile, reader.errorString());
        return -1;
    }
    const QString name = copyIn(pictureFile, QStringLiteral("pages"), error);
    if (name.isEmpty())
        return -1;
    StudioBook after = m_book;
    StudioPage page;
    int key = 1;
    // The new key is one more than the largest numeric key, at least 1; keys that are not numbers
    // count as 0, so keys "1", "7" and "x" give "8".
    for (const StudioPage &p : after.pages)
        key = std::max(key, p.key.toInt() + 1);
    page.key = QString::number(key);
    page.picture = name;
    page.firstPage = page.lastPage = after.pages.isEmpty() ? 1 : after.pages.last().lastPage + 1;
    // Pixels are scaled to twips: an 800 by 600 picture gives an extent of 12000 by 9000 at 15
    // twips a pixel.
    page.extent = QRect(QPoint(0, 0), size * kTwipsPerPixel);
    // A new page shares the track of the page before it, as a unit's pages do.
    if (!after.pages.isEmpty()) {
        page.trackKey = after.pages.last().trackKey;
        page.ownAudio = after.pages.last().ownAudio;
    }
    after.pages.append(page);
    apply(after, QStringLiteral("添加书页 %1").arg(page.key));
    // apply has already made `after` the current book, so the new page is the last one.
    return static_cast<int>(m_book.pages.size()) - 1;
}

int BookEditor::addPageImage(const QImage &picture, QString &error)
{
    if (picture.isNull()) {
        error = QStringLiteral("the page did not render");
        return -1;
    }
    QDir(m_folder).mkpath(QStringLiteral("pages"));
    // The file is named after the first 12 hex digits of the SHA-1 of the pixels, so the same
    // rendering maps to the same file and is written only once. addPagePicture then finds it
    // inside the folder and uses it where it lies.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char *>(picture.constBits()), picture.sizeInBytes()),
        QCryptographicHash::Sha1).toHex().left(12);
    const QString file = QDir(m_folder).filePath(QStringLiteral("pages/rendered-%1.png").arg(QString::fromLatin1(digest)));
    if (!QFileInfo::exists(file) && !picture.save(file, "PNG")) {
        error = QStringLiteral("cannot write '%1'").arg(file);
        return -1;
    }
    return addPagePicture(file, error);
}

bool BookEditor::setPageTrack(int page, const QString &audioFile, QString &error)
{
    if (page < 0 || page >= m_book.pages.size()) {
        error = QStringLiteral("no such page");
        return false;
    }
    const QString name = copyIn(audioFile, QStringLiteral("audio"), error);
    if (name.isEmpty())
        return false;
    StudioBook after = m_book;
    QString key;
    // A track whose file is the same copied file keeps its key, so one audio file is never listed
    // twice.
    for (const StudioTrack &t : after.tracks) {
        if (t.file == name)
            key = t.key;
    }
    if (key.isEmpty()) {
        // New keys are "U" plus a number, starting at the track count plus one and skipping keys
        // taken in any case: with tracks U1 and U3, U3 is taken and U4 is used.
        for (int n = static_cast<int>(after.tracks.size()) + 1; key.isEmpty(); ++n) {
            const QString candidate = QStringLiteral("U%1").arg(n);
            if (std::none_of(after.tracks.begin(), after.tracks.end(), [&](const StudioTrack &t) {
                    return t.key.compare(candidate, Qt::CaseInsensitive) == 0;
                }))
                key = candidate;
        }
        after.tracks.append({key, name});
    }
    after.pages[page].trackKey = key;
    // Own audio is cleared so the page plays the track just set.
    after.pages[page].ownAudio.clear();
    apply(after, QStringLiteral("书页 %1 的录音").arg(after.pages[page].key));
    return true;
}

bool BookEditor::validItem(int page, int index) const
{
    return page >= 0 && page < m_book.pages.size() && index >= 0 && index < m_book.pages.at(page).items.size();
}

int BookEditor::addItem(int page, const QRect &twips)
{
    if (page < 0 || page >= m_book.pages.size() || twips.width() <= 0 || twips.height() <= 0)
        return -1;
    StudioBook after = m_book;
    StudioItem item;
    item.id = m_book.nextItemId();
    item.rect = twips;
    after.pages[page].items.append(item);
    apply(after, QStringLiteral("画点读区"));
    // The returned index is read from the book apply just installed, where the item was appended
    // last.
    return static_cast<int>(m_book.pages.at(page).items.size()) - 1;
}

void BookEditor::removeItem(int page, int index)
{
    if (!validItem(page, index))
        return;
    StudioBook after = m_book;
    after.pages[page].items.removeAt(index);
    apply(after, QStringLiteral("删除点读区"));
}

void BookEditor::setItemRect(int page, int index, const QRect &twips)
{
    if (!validItem(page, index) || twips.width() <= 0 || twips.height() <= 0)
        return;
    StudioBook after = m_book;
    after.pages[page].items[index].rect = twips;
    apply(after, QStringLiteral("移动点读区"));
}

void BookEditor::setItem(int page, int index, const StudioItem &item)
{
    if (!validItem(page, index))
        return;
    StudioBook after = m_book;
    StudioItem changed = item;
    // The item keeps its ID whatever `item` carries, and a rectangle with no width or height keeps
    // the old one.
    changed.id = after.pages[page].items[index].id;
    if (changed.rect.width() <= 0 || changed.rect.height() <= 0)
        changed.rect = after.pages[page].items[index].rect;
    after.pages[page].items[index] = changed;
    apply(after, QStringLiteral("修改点读区"));
}

void BookEditor::moveItem(int page, int from, int to)
{
    if (!validItem(page, from) || !validItem(page, to))
        return;
    StudioBook after = m_book;
    after.pages[page].items.move(from, to);
    apply(after, QStringLiteral("调整顺序"));
}

void BookEditor::setStretch(int page, int index, double start, double end)
{
    // The negated comparisons also reject NaN, for which both comparisons are false.
    if (!validItem(page, index) || !(start >= 0) || !(end >= start))
        return;
    StudioBook after = m_book;
    after.pages[page].items[index].start = start;
    after.pages[page].items[index].end = end;
    apply(after, QStringLiteral("设置录音段"));
}

void BookEditor::addItems(int page, const QList<StudioItem> &items, const QString &what)
{
    if (page < 0 || page >= m_book.pages.size() || items.isEmpty())
        return;
    StudioBook after = m_book;
    int id = m_book.nextItemId();
    // IDs are numbered on from nextItemId in order; items without width or height are skipped
    // without using an ID. If every item is skipped, the book is unchanged and no step is pushed.
    for (StudioItem item : items) {
        if (item.rect.width() <= 0 || item.rect.height() <= 0)
            continue;
        item.id = id++;
        after.pages[page].items.append(item);
    }
    apply(after, what);
}

void BookEditor::setStretches(int page, int first, const QList<QPair<double, double>> &stretches, const QString &what)
{
    if (page < 0 || page >= m_book.pages.size() || first < 0)
        return;
    StudioBook after = m_book;
    auto &items = after.pages[page].items;
    // Extra pairs, or pairs past the page's last item, are dropped; an invalid pair leaves its
    // item as it was while the others still change, all in one step.
    for (int i = 0; first + i < items.size() && i < stretches.size(); ++i) {
        const auto [start, end] = stretches.at(i);
        if (start >= 0 && end >= start) {
            items[first + i].start = start;
            items[first + i].end = end;
        }
    }
    apply(after, what);
}

void BookEditor::apply(const StudioBook &after, const QString &what)
{
    // An edit that changes nothing pushes no empty step onto the undo stack.
    if (after == m_book)
        return;
    m_undo.push(new Change(*this, m_book, after, what));
}

void BookEditor::replace(const StudioBook &book)
{
    m_book = book;
    emit changed();
}

} // namespace korvana::authoring
