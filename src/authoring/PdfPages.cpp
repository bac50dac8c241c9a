/*
 * Tells a PDF by its first five bytes and renders each of its pages to an opaque RGB image at a
 * given resolution. renderPdf stops at the first page whose pixel size is empty or over 20000 a
 * side, and then returns no pages at all.
 */
#include "authoring/PdfPages.h"

#include <QFile>
#include <QPainter>
#include <QPdfDocument>

namespace korvana::authoring {

bool isPdf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

QList<QImage> renderPdf(const QString &file, int dpi, QString &error)
{
    QPdfDocument pdf;
    if (pdf.load(file) != QPdfDocument::Error::None) {
        error = QStringLiteral("'%1' does not open as a PDF").arg(file);
        return {};
    }
    QList<QImage> pages;
    for (int i = 0; i < pdf.pageCount(); ++i) {
        // Page sizes are in points (1/72 inch).
        const QSizeF points = pdf.pagePointSize(i);
        // Points become pixels by dpi / 72. For example, an A4 page of 595 by 842 points at 144
        // dpi gives 1190 by 1684 pixels.
        const QSize pixels = (points * dpi / 72.0).toSize();
        if (pixels.isEmpty() || pixels.width() > 20000 || pixels.height() > 20000) {
            error = QStringLiteral("page %1 of '%2' is too large at %3 dpi").arg(i + 1).arg(file).arg(dpi);
            return {};
        }
        const QImage rendered = pdf.render(i, pixels);
        QImage page(pixels, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter(&page).drawImage(0, 0, rendered);
        pages.append(page);
    }
    return pages;
}

} // namespace korvana::authoring
