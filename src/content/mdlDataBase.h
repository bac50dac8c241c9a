#pragma once
// The book in memory: loading the content database into three record sets, laying the
// pupil's corrections over the items, and closing and wiping the deciphered copy.

#include "content/RecordSet.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace mdlDataBase {

// The three sets of the loaded book: pages (by 顺序), items that have audio or jump (table
// order, no filter, no sort) and unit audio tracks. Closed until a load opens them.
korvana::RecordSet &rsShuYe();
korvana::RecordSet &rsShuYeXiangMu();
korvana::RecordSet &rsDanYuanYinPin();

struct LoadOptions
{
    // Receives the progress caption after each step: "·", "··", "···", "····".
    std::function<void(const QString &caption)> progress;
    // The correction database; unset means korvana.xue in the program folder,
    // an empty text means no corrections.
    std::optional<QString> correctionsFile;
};

// Loads the book from the deciphered content database at path. Every step runs even when
// one before it failed; the three sets are replaced by what this load reads. The connection
// stays open until GuanBiShuJuKu. Returns whether rsShuYe is open afterwards.
bool DaKaiShuJuKu(const QString &path, const LoadOptions &options = {});

// Whether the protected content file (korvana.dat) deciphers to an SQLCipher database, the
// kind OpenProtectedBook reads: false for a Jet or Access book and for an empty or missing
// file, which are loaded from a deciphered copy.
bool IsSqlCipherBook(const QString &contentFile);

// DaKaiShuJuKu straight from the protected content file: each read of the database deciphers
// in memory the enciphered blocks it covers, so no deciphered copy is ever written. The
// connection stays open, read-only, until GuanBiShuJuKu, which leaves the file alone.
// Returns whether rsShuYe is open afterwards.
bool OpenProtectedBook(const QString &contentFile, const LoadOptions &options = {});

// Why the last DaKaiShuJuKu did not open the pages (the database's own message); empty after
// a load that opened them.
QString LastLoadError();

// Closes the connection of the last load and, when its file name ends in ".tmp" (without
// regard to case), overwrites the file with 10,000 zero bytes and deletes it.
void GuanBiShuJuKu();

// Writes a binary field value to path, replacing any file there. True on success;
// a null value writes nothing and gives false.
bool BaoCunErJinZhi(const QVariant &value, const QString &path);

// The whole load of a protected content file (korvana.dat) as the start-up's first attempt
// does it: an SQLCipher book is read in place (OpenProtectedBook, target unused); a book of
// another kind is deciphered with the content key into target (empty: a fresh temporary
// file) and loaded from there with DaKaiShuJuKu; then GuanBiShuJuKu. Returns whether rsShuYe
// is open afterwards.
bool LoadContentFile(const QString &contentFile, const LoadOptions &options = {}, const QString &target = {});

// The audio of the page at the cursor of rsShuYe: the unit track named by its 单元音频号
// (found in rsDanYuanYinPin, whose cursor moves), else its own 音频, else none, in which
// case the audio loaded before stays. A caller that already has unitKey loaded keeps it.
struct PageAudio
{
    enum class Source { Unit, Own, None };
    Source source = Source::None;
    QString unitKey;  // Source::Unit
    QByteArray bytes; // Unit and Own; empty when a named unit track is missing
};
PageAudio ChoosePageAudio();

// Closes the three sets and any open connection (for tests and a second load attempt).
void resetBook();

} // namespace mdlDataBase
