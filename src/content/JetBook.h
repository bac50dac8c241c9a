#pragma once
// Books and correction files made for the Windows program: Jet 4.0 databases read into the
// same in-memory record sets as our SQLCipher books.

#include "content/RecordSet.h"

#include <QString>

#include <functional>
#include <optional>

namespace korvana::jetbook {

// The three sets of a book, as the loader keeps them: pages by 顺序, the items that have
// audio or jump, all unit audio tracks.
struct Sets
{
    RecordSet pages;
    RecordSet items;
    RecordSet audio;
};

// Reads a Jet 4.0 content database (keyed with the content password) whole: every table and
// field the book model needs, of the kinds it needs. Nothing, with the reason in error, when
// any of it cannot be read; a book is never loaded in part. step is called after each table.
std::optional<Sets> readBook(const QString &path, QString *error, const std::function<void()> &step = {});

// Reads the corrections table of a Jet 4.0 korvana.xue (keyed with the corrections password).
std::optional<RecordSet> readCorrections(const QString &path, QString *error);

} // namespace korvana::jetbook
