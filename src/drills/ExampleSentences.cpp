/*
 * Builds a word's example set as a clone of the items, filtered to English containing the word and
 * sorted by page and order. It counts the rows that pass the counting test and leaves the cursor
 * on the last row. Stepping then walks the set in a circle, masking the word and adding the page
 * label and Chinese text for the first row that passes the showing test. Both tests reject a
 * sentence equal to the word, and one whose match has a letter a to z right beside it.
 */
#include "drills/ExampleSentences.h"

#include <QStringList>

namespace korvana::drills {
namespace {

bool isLowerLatin(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

QString text(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// Whether the character before `at` or the one after `at + length` is a letter a to z
// once lower-cased: the occurrence is then part of a longer word.
bool insideWord(const QString &s, qsizetype at, qsizetype length)
{
    // Only a to z count as word letters, so a neighbouring digit, apostrophe or accented letter
    // does not join the match to a longer word.
    const QChar before = at > 0 ? s.at(at - 1).toLower() : QChar();
    const QChar after = at + length < s.size() ? s.at(at + length).toLower() : QChar();
    return isLowerLatin(before) || isLowerLatin(after);
}

// The leading whole number of a text, as a numeric conversion reads it ("12a" is 12,
// "x" is 0).
long long leadingNumber(const QString &s)
{
    const QString t = s.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    long long n = 0;
    // Reading stops once the value reaches 1,000,000,000, so the result stays well away from
    // overflow.
    for (; i < t.size() && t[i].isDigit() && n < 1'000'000'000LL; ++i)
        n = n * 10 + t[i].digitValue();
    return negative ? -n : n;
}

} // namespace

void ExampleSentences::collect(const RecordSet &items, const QString &word)
{
    m_word = word;
    m_set = items.clone();
    // The word as written: the literal escapes an apostrophe, which is a letter of the word.
    m_set.setFilter(QStringLiteral("英文 like ") + RecordSet::textLiteral(QLatin1Char('*') + word + QLatin1Char('*')));
    m_set.setSort(QStringLiteral("书页号, 顺序"));
    m_count = 0;
    // With an empty word, the count stays 0 and no row is tested.
    if (word.isEmpty())
        return;
    for (m_set.moveFirst(); !m_set.eof(); m_set.moveNext()) {
        if (counts(text(m_set.value(QStringLiteral("英文"))), word))
            ++m_count;
    }
    // Stepping forwards from the last row shows the first example in book order.
    m_set.moveLast();
}

bool ExampleSentences::counts(const QString &english, const QString &word)
{
    if (word.isEmpty() || english.compare(word, Qt::CaseInsensitive) == 0)
        return false;
    // Only the first match in any case is judged: for "cat", the sentence "Cats and a cat" has it
    // inside "Cats", so it is not counted although a lone "cat" follows.
    const qsizetype at = english.toLower().indexOf(word.toLower());
    return at >= 0 && !insideWord(english, at, word.size());
}

std::optional<QString> ExampleSentences::masked(const QString &english, const QString &word)
{
    if (word.isEmpty() || english.compare(word, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    const QString mask(word.size(), QLatin1Char('*'));
    QString result = english;
    // Every exact-case occurrence is masked, also inside longer words; the proper-case form
    // ("Cat") is tried only when there is none.
    result.replace(word, mask);
    if (!result.contains(mask)) {
        result = english;
        result.replace(properCase(word), mask);
    }
    const qsizetype at = result.indexOf(mask);
    // The first mask decides: "cats and cat" masks to "***s and ***", so it is not shown.
    if (at < 0 || insideWord(result, at, mask.size()))
        return std::nullopt;
    return result;
}

std::optional<QString> ExampleSentences::pageLabel(const QString &pageKey)
{
    const QStringList fields = pageKey.split(QLatin1Char('-'));
    if (fields.size() < 4)
        return std::nullopt;
    const long long first = leadingNumber(fields[2]);
    QString label = QStringLiteral("[第") + QString::number(first);
    // Example: "a-b-12-1" gives "[第12-13页] ", and a fourth field such as "0" gives "[第12页] ".
    if (leadingNumber(fields[3]) == 1)
        label += QLatin1Char('-') + QString::number(first + 1);
    return label + QStringLiteral("页] ");
}

QString ExampleSentences::properCase(const QString &text)
{
    QString out = text.toLower();
    bool wordStart = true;
    for (QChar &c : out) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return out;
}

std::optional<ExampleSentences::Shown> ExampleSentences::step(bool forwards)
{
    const int rows = m_set.recordCount();
    // At most one full lap: with no qualifying row, the cursor comes back to where it started and
    // none is returned; with zero rows, nothing moves.
    for (int tries = 0; tries < rows; ++tries) {
        if (forwards) {
            m_set.moveNext();
            if (m_set.eof())
                m_set.moveFirst();
        } else {
            m_set.movePrevious();
            if (m_set.bof())
                m_set.moveLast();
        }
        const auto english = masked(text(m_set.value(QStringLiteral("英文"))), m_word);
        if (!english)
            continue;
        Shown shown{*english, std::nullopt};
        if (const auto label = pageLabel(text(m_set.value(QStringLiteral("书页号")))))
            shown.chinese = *label + text(m_set.value(QStringLiteral("中文描述")));
        return shown;
    }
    return std::nullopt;
}

} // namespace korvana::drills
