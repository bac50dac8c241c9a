#pragma once
// Page pictures from the files a teacher picks: pictures as they are, a PDF's pages
// rendered at a chosen resolution.

#include <QImage>
#include <QList>
#include <QString>

namespace korvana::authoring {

// The pages of a PDF rendered at `dpi` (white under the page); empty with error set when it
// does not open.
QList<QImage> renderPdf(const QString &file, int dpi, QString &error);

bool isPdf(const QString &file);

} // namespace korvana::authoring
