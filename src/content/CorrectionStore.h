#pragma once
// The pupil's corrections of item texts in korvana.xue: reading the correction of one item,
// saving it and deleting it. Every action opens the file, does its work in one transaction
// and closes it again, so a crash or a power loss during a save leaves either the old row or
// the new one. A file that is damaged or keyed with another password is never overwritten:
// the next save moves it aside under a name that says so and starts a fresh file.
// A Jet 4.0 file (made by the Windows program) is read as it is; the first save or delete
// writes our file with every row it held and keeps the Jet file aside.

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace korvana {

// One row of korvana.xue as this program reads it back; texts may be null.
struct Correction
{
    qlonglong id = 0;          // ID of the corrected item
    QString page;              // 书页号
    QVariant originalEnglish;  // 原英文: the English text before the first correction
    QVariant originalChinese;  // 原中文描述
    QVariant english;          // 英文: the corrected English text
    QVariant chinese;          // 中文描述
};

class CorrectionStore
{
public:
    // What an action found.
    enum class Result {
        Done,      // read, saved or deleted
        NoRow,     // the file is fine but holds no correction for the item
        Failed,    // nothing changed: the file is missing (reads), unreadable, read-only,
                   // damaged or keyed differently (reads), or the write failed
    };

    explicit CorrectionStore(QString path);

    QString path() const { return m_path; }

    // Whether the file is there and this program may change it (its owner's write permission).
    bool writable() const;

    // The correction of the item with this ID on this page.
    Result find(qlonglong id, const QString &page, Correction *out = nullptr) const;

    // Saves the corrected texts of an item. The row is created on the first save, with the
    // page and the original texts; later saves change only the texts (and keep the numbers 0).
    // A missing file is created; a damaged or differently keyed one is moved aside first.
    Result save(qlonglong id, const QString &page, const QString &english, const QString &chinese,
                const QVariant &originalEnglish, const QVariant &originalChinese);

    // Deletes the correction of the item; `removed` receives the deleted row (with the
    // original texts to restore). NoRow when there was none.
    Result remove(qlonglong id, const QString &page, Correction *removed = nullptr);

    // Where the last save or delete moved a damaged or Jet file to; empty when it moved none.
    QString movedAsideTo() const { return m_movedAside; }

    // The name a damaged file at `path` is moved to: "<path>.damaged-YYYYMMDD-HHMMSS".
    static QString asideName(const QString &path, const QDateTime &when);
    // The name a Jet file at `path` is kept under once our file replaces it:
    // "<path>.jet-YYYYMMDD-HHMMSS".
    static QString jetAsideName(const QString &path, const QDateTime &when);

private:
    // Replaces a Jet file by our file with the same rows, keeping the Jet file aside. True
    // when the file is ours afterwards (at once when it was no Jet file).
    bool replaceJetFile();

    QString m_path;       // the correction database file, korvana.xue
    QString m_movedAside; // the name the last save moved a damaged file to
};

} // namespace korvana
