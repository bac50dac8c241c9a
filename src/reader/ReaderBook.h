#pragma once
// Small helpers for reading the book's record sets from the reader.

#include <QString>
#include <QVariant>

namespace korvana::reader {

// A text literal for a criterion: in apostrophes, with apostrophes inside doubled, so a
// key holding an apostrophe cannot break the criterion.
QString quoted(const QString &text);
// A field value as text, nulls as the empty text.
QString text(const QVariant &v);
// A field value as a number, nulls as 0.
double number(const QVariant &v);

} // namespace korvana::reader
