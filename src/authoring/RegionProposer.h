#pragma once
// Proposes a page's items from its picture: the text lines found on it by Tesseract, split
// into sentences, each with its rectangle in the picture's pixels and its English text.
// Pictures and lines without Latin letters (Chinese, page numbers) are left alone.

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <memory>

namespace korvana::authoring {

struct RegionProposal
{
    QRect rect;          // the sentence's ink, in the picture's pixels
    QString english;     // the recognised text, words joined by single spaces
    double confidence{}; // 0..1: the mean of the words' confidences
    bool continuesPrevious = false; // the sentence began on the line before, in the proposal before
                                    // (the two make one sentence group across two lines)
};

class RegionProposer
{
public:
    // `languages`: Tesseract's language names joined by '+' (installed: eng, chi_sim).
    explicit RegionProposer(QString languages = QStringLiteral("eng"));
    ~RegionProposer();
    RegionProposer(const RegionProposer &) = delete;
    RegionProposer &operator=(const RegionProposer &) = delete;

    // The proposals in reading order (Tesseract's: blocks, then lines top to bottom).
    // An empty list when the picture is null or holds no text; errorString() then says
    // whether the recogniser itself failed.
    QList<RegionProposal> propose(const QImage &page);
    QString errorString() const { return m_error; }

    // Lines whose mean confidence is below this are dropped (0..1).
    void setMinimumConfidence(double c) { m_minimumConfidence = c; }

private:
    struct Engine;
    bool ensureEngine();

    QString m_languages;               // the models Tesseract loads
    std::unique_ptr<Engine> m_engine;  // loaded on first use and kept: loading costs most of a second
    QString m_error;                   // why the last propose() found nothing, when it failed
    double m_minimumConfidence = 0.25; // below this a line is noise or a picture's texture; kept low,
                                       // since a wrong box is deleted with a key and a missed one drawn by hand
};

} // namespace korvana::authoring
