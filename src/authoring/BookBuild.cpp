/*
 * Builds the protected content file from a manifest and reports how it went. buildBook reads the
 * manifest, writes a plain database into a temporary folder, and passes it to
 * protectContentDatabase. That function ciphers it into a ".part" file beside `out`, loads that
 * file back with the program's own loader, and compares the page count. Only then does it rename
 * the part file over `out`. Any failure before the rename removes the part file and leaves `out`
 * as it was, and BuildOutcome::summary turns the result into the message shown.
 */
#include "authoring/BookBuild.h"
#include "authoring/BookManifest.h"

#include "content/mdlDataBase.h"
#include "content/mdlDesA.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace korvana::book {

QString BuildOutcome::summary(const QString &out) const
{
    if (ok)
        return QStringLiteral("Wrote %1: %2 pages, %3 items, %4 audio tracks, %5 bytes.")
            .arg(out)
            .arg(pages)
            .arg(items)
            .arg(audio)
            .arg(bytes);
    // With no faults but no success, the writing itself failed and its reason stands alone.
    // Otherwise each fault gets its own line and a count line follows: three faults give four
    // lines, the last being "3 faults; nothing written."
    if (faults.isEmpty())
        return failure;
    QStringList lines = faults;
    lines << QStringLiteral("%1 %2; nothing written.")
                 .arg(faults.size())
                 .arg(faults.size() == 1 ? QStringLiteral("fault") : QStringLiteral("faults"));
    return lines.join(QLatin1Char('\n'));
}

QString protectContentDatabase(const QString &plain, const QString &out, int pages)
{
    // A database is whole pages of 1024 bytes, so no chunk is ever exactly two regions long
    // (which would not decipher back); checked anyway.
    const qint64 size = QFileInfo(plain).size();
    const qint64 last = size % mdlDesA::kChunkSize;
    if (last == 2 * mdlDesA::kRegionUnit * mdlDesA::kContentSizeFactor)
        return QStringLiteral("the database's last chunk cannot be protected");

    // The cipher writes into a part file that is first removed and created empty, so nothing left
    // from an earlier run is mixed in; if it cannot be created, the message names `out`.
    const QString part = out + QStringLiteral(".part");
    QFile::remove(part);
    QFile touch(part);
    if (!touch.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write '%1': %2").arg(out, touch.errorString());
    touch.close();
    mdlDesA::CipherFile(plain, mdlDesA::TextToHex(mdlDesA::ContentKeyText()), 1, mdlDesA::kContentSizeFactor, part);
    // The protected file keeps the plain file's length, so a different size means the writing
    // stopped part way.
    if (QFileInfo(part).size() != size) {
        QFile::remove(part);
        return QStringLiteral("writing '%1' failed (disk full?)").arg(out);
    }
    // Read the result back the way the program does before calling it done.
    mdlDataBase::LoadOptions noCorrections;
    // Corrections are left out so the check loads the written content alone.
    noCorrections.correctionsFile = QString();
    const bool loads = mdlDataBase::LoadContentFile(part, noCorrections);
    // The page count is taken before resetBook drops the loaded book, so the check leaves no book
    // loaded behind it.
    const int pagesRead = mdlDataBase::rsShuYe().recordCount();
    mdlDataBase::resetBook();
    if (!loads || pagesRead != pages) {
        QFile::remove(part);
        return QStringLiteral("the written book did not load back; '%1' left as it was").arg(out);
    }
    // QFile::rename does not overwrite an existing file, so the old `out` is removed first.
    QFile::remove(out);
    if (!QFile::rename(part, out)) {
        QFile::remove(part);
        return QStringLiteral("cannot replace '%1'").arg(out);
    }
    return {};
}

BuildOutcome buildBook(const QString &manifestPath, const QString &out)
{
    BuildOutcome result;
    Manifest manifest;
    // readManifest fills `faults`; returning with `failure` empty makes summary list those faults.
    if (!readManifest(manifestPath, manifest, result.faults))
        return result;
    // The temporary folder and the plain database in it are deleted when `work` goes out of scope,
    // on every return below.
    QTemporaryDir work;
    if (!work.isValid()) {
        result.failure = QStringLiteral("cannot make a temporary folder");
        return result;
    }
    const QString plain = work.filePath(QStringLiteral("content.db"));
    QString error;
    if (!writeContentDatabase(manifest, plain, error)) {
        result.failure = QStringLiteral("writing the database failed: %1").arg(error);
        return result;
    }
    error = protectContentDatabase(plain, out, static_cast<int>(manifest.pages.size()));
    if (!error.isEmpty()) {
        result.failure = error;
        return result;
    }
    result.ok = true;
    result.pages = static_cast<int>(manifest.pages.size());
    result.items = static_cast<int>(manifest.items.size());
    result.audio = static_cast<int>(manifest.audio.size());
    result.bytes = QFileInfo(out).size();
    return result;
}

} // namespace korvana::book
