/*
 * Converts record-set values for the reader: quoted wraps text in apostrophes, doubling inner ones
 * (it's becomes 'it''s'), and text and number map invalid or null values to empty text or 0.
 */
#include "reader/ReaderBook.h"

namespace korvana::reader {

QString quoted(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString text(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

double number(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
}

} // namespace korvana::reader
