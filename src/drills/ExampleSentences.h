#pragma once
// Example sentences for the word being drilled: every item of the whole book whose English
// holds the word on its own, shown one at a time with the word hidden behind asterisks,
// with the page it comes from and its Chinese text. A second cursor over the item set
// with its own filter, sort and row, so the drill's filter does not restrict it.
//
// Two tests decide about a sentence and they differ on purpose: the count looks at the
// first occurrence of the word in any letter case; showing masks the word in its own
// letter case (or in proper case) and looks at the first mask.

#include "content/RecordSet.h"

#include <QString>

#include <optional>

namespace korvana::drills {

class ExampleSentences
{
public:
    // What stepping shows.
    struct Shown
    {
        QString english;                // the sentence with the word masked (txtJuZiYingWen)
        std::optional<QString> chinese; // "[第12页] " + 中文描述; none keeps the box's text
    };

    // Makes the example set of a word anew over `items` and counts its examples.
    void collect(const RecordSet &items, const QString &word);
    // The number of examples by the counting test.
    int count() const { return m_count; }
    // "有N个例句".
    QString countCaption() const { return QStringLiteral("有") + QString::number(m_count) + QStringLiteral("个例句"); }
    // Steps to the previous (backwards) or the next example, in a circle over the book;
    // none when no row qualifies.
    std::optional<Shown> step(bool forwards);

    // The counting test on one sentence.
    static bool counts(const QString &english, const QString &word);
    // The masked sentence by the showing test; none when the sentence is not shown.
    static std::optional<QString> masked(const QString &english, const QString &word);
    // "[第12页] " or "[第12-13页] " from a page key "…-…-12-1"; none with fewer than four fields.
    static std::optional<QString> pageLabel(const QString &pageKey);
    // The first letter of each word upper-case, the other letters lower-case.
    static QString properCase(const QString &text);

private:
    RecordSet m_set;  // the example set: its own filter, sort and current row
    QString m_word;   // the word being asked (英文)
    int m_count = 0;  // examples by the counting test
};

} // namespace korvana::drills
