#include "RegionProposer.h"

#include <tesseract/baseapi.h>
#include <tesseract/publictypes.h>
#include <tesseract/resultiterator.h>

#include <QStringList>

#include <cmath>

namespace korvana::authoring {

struct RegionProposer::Engine
{
    tesseract::TessBaseAPI api;
};

namespace {

// The resolution Tesseract is told when the picture does not carry one: scans are 300 dpi.
constexpr int kDefaultDpi = 300;

int pictureDpi(const QImage &page)
{
    const double dpi = page.dotsPerMeterX() * 0.0254;
    return dpi >= 70 && dpi <= 2400 ? static_cast<int>(std::lround(dpi)) : kDefaultDpi;
}

bool endsSentence(const QString &word)
{
    // Closing quotes and brackets may follow the mark: "Look!" (yes.)
    for (qsizetype i = word.size() - 1; i >= 0; --i) {
        const QChar c = word.at(i);
        if (c == u'.' || c == u'!' || c == u'?')
            return true;
        if (!(c == u'"' || c == u'\'' || c == u')' || c == u'\x201D' || c == u'\x2019'))
            return false;
    }
    return false;
}

bool hasLatinLetter(const QString &text)
{
    for (const QChar c : text) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            return true;
    }
    return false;
}

// Words gathered into one sentence of one line.
struct Sentence
{
    QRect rect;
    QStringList words;
    double confidenceSum = 0;
};

} // namespace

RegionProposer::RegionProposer(QString languages) : m_languages(std::move(languages)) {}

RegionProposer::~RegionProposer()
{
    if (m_engine)
        m_engine->api.End();
}

bool RegionProposer::ensureEngine()
{
    if (m_engine)
        return true;
    auto engine = std::make_unique<Engine>();
    // Tesseract reports its warnings (such as a guessed resolution) on stderr unless told
    // where to write them; the proposals carry everything a caller needs.
    engine->api.SetVariable("debug_file", "/dev/null");
    if (engine->api.Init(nullptr, m_languages.toUtf8().constData(), tesseract::OEM_LSTM_ONLY) != 0) {
        m_error = QStringLiteral("the text recogniser could not load the languages '%1'").arg(m_languages);
        return false;
    }
    engine->api.SetPageSegMode(tesseract::PSM_AUTO);
    m_engine = std::move(engine);
    return true;
}

QList<RegionProposal> RegionProposer::propose(const QImage &page)
{
    m_error.clear();
    QList<RegionProposal> proposals;
    if (page.isNull() || page.width() < 8 || page.height() < 8) {
        m_error = QStringLiteral("the picture is empty");
        return proposals;
    }
    if (!ensureEngine())
        return proposals;

    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    tesseract::TessBaseAPI &api = m_engine->api;
    api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, static_cast<int>(grey.bytesPerLine()));
    api.SetSourceResolution(pictureDpi(page));
    if (api.Recognize(nullptr) != 0) {
        m_error = QStringLiteral("the text recogniser failed on the picture");
        api.Clear();
        return proposals;
    }

    // Whether the last proposal ended without its sentence's end mark, at a line's end.
    bool sentenceOpen = false;
    const auto flush = [&](Sentence &s) {
        if (!s.words.isEmpty()) {
            const QString text = s.words.join(u' ');
            const double confidence = s.confidenceSum / static_cast<double>(s.words.size()) / 100.0;
            if (hasLatinLetter(text) && confidence >= m_minimumConfidence) {
                proposals.append({s.rect, text, confidence, sentenceOpen});
                sentenceOpen = !endsSentence(s.words.last());
            } else {
                sentenceOpen = false;
            }
        }
        s = Sentence{};
    };

    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    Sentence current;
    bool textBlock = false;
    if (it) {
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
                flush(current);
                sentenceOpen = false; // a sentence does not run from one block into the next
                textBlock = PTIsTextType(it->BlockType());
            }
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
                flush(current);
            if (!textBlock)
                continue;
            std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_WORD));
            QString word = QString::fromUtf8(utf8.get()).trimmed();
            // A bar on its own is the pronoun in a font whose capital I has bars (the
            // school-book fonts): English has no other word it could be.
            if (word == QLatin1String("|"))
                word = QStringLiteral("I");
            int left = 0, top = 0, right = 0, bottom = 0;
            if (word.isEmpty() || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
                continue;
            const QRect box(QPoint(left, top), QPoint(right - 1, bottom - 1));
            current.rect = current.rect.isNull() ? box : current.rect.united(box);
            current.words.append(word);
            current.confidenceSum += it->Confidence(tesseract::RIL_WORD);
            if (endsSentence(word))
                flush(current);
        } while (it->Next(tesseract::RIL_WORD));
    }
    flush(current);
    it.reset();
    api.Clear();
    return proposals;
}

} // namespace korvana::authoring
