// The sentence ordering drill's rules: candidates, the word list, insertion at the caret,
// taking words back, judging, the hint and the summary.

#include "content/ProgramEnv.h"
#include "drills/SentenceOrdering.h"

#include <gtest/gtest.h>

#include <algorithm>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using korvana::drills::BoxState;
using korvana::drills::SentenceOrdering;
using korvana::drills::SentenceRow;

namespace {

class SentenceRules : public ::testing::Test
{
protected:
    void SetUp() override { korvana::setClock(&clock); }
    void TearDown() override { korvana::setClock(nullptr); }

    std::unique_ptr<SentenceOrdering> drill(std::vector<SentenceRow> rows, bool ignoreCase = true)
    {
        auto d = std::make_unique<SentenceOrdering>([this](const QString &l) { lines << l; });
        d->setIgnoreCase(ignoreCase);
        d->setPage(std::move(rows), QStringLiteral("3"), QStringLiteral("4"));
        return d;
    }
    static SentenceRow row(const char *english, float start = 1, float end = 2)
    {
        static qlonglong id = 0;
        return {++id, QString::fromUtf8(english), QString(), start, end};
    }
    static QStringList sorted(QStringList l)
    {
        l.sort();
        return l;
    }

    korvana::FakeClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 0, 0))};
    QStringList lines;
};

TEST_F(SentenceRules, AsksTheCandidatesInRandomOrderEachOnce)
{
    auto d = drill({row("Hello, Tom."), row("Hello."), row("No audio here.", 0, 2), row("Ends at zero.", 1, 0),
                    row("I am Tom."), row("Good morning.")});
    QStringList asked;
    ASSERT_TRUE(d->start());
    do {
        asked << d->current().english;
        clock.advanceMs(53);
    } while (d->nextQuestion());
    EXPECT_EQ(sorted(asked), sorted({QStringLiteral("Hello, Tom."), QStringLiteral("I am Tom."),
                                     QStringLiteral("Good morning.")}));
    EXPECT_EQ(d->feedback().totalCaption(), QStringLiteral("共3个"));
    EXPECT_TRUE(d->done());
    EXPECT_EQ(lines.filter(QStringLiteral("需要排序（忽略了大写）：")).size(), 3);

    auto none = drill({row("Hello."), row("One two", 0, 0)});
    EXPECT_FALSE(none->start());
    EXPECT_EQ(none->feedback().totalCaption(), QStringLiteral("共0个"));
    EXPECT_TRUE(none->done());
}

TEST_F(SentenceRules, TokensAndTheShuffledList)
{
    struct Case
    {
        const char *english;
        bool ignoreCase;
        QStringList tokens;
    };
    const Case cases[] = {
        {"Hello, Tom.", true, {"hello", ",", "tom", "."}},
        {"Hello, Tom.", false, {"Hello,", "Tom."}},
        {"I'm OK!", true, {"i'm", "ok", "!"}},
        {"a  b", false, {"a", "", "b"}},
        {"Go ,", true, {"go", ","}}, // a lone mark stays a token
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(SentenceOrdering::tokens(QString::fromUtf8(c.english), c.ignoreCase), c.tokens);
        auto d = drill({row(c.english)}, c.ignoreCase);
        ASSERT_TRUE(d->start());
        for (int i = 0; i < 3; ++i) {
            clock.advanceMs(11);
            EXPECT_EQ(sorted(d->fillEntries()), sorted(c.tokens));
        }
    }
}

TEST_F(SentenceRules, AClickedWordGoesInAtTheCaretOrAtTheEnd)
{
    struct Case
    {
        BoxState box;
        const char *after;
    };
    const QString iAm = QStringLiteral("I am");
    const Case cases[] = {
        {{QString(), 0, 0, 0}, "x"},
        {{iAm, 2, 2, 0}, "I x am"},  // just after the space: between I and am
        {{iAm, 1, 1, 0}, "I x am"},  // just before the space
        {{iAm, 3, 3, 0}, "I am x"},  // inside am: to the end
        {{iAm, 4, 4, 0}, "I am x"},  // at the end
        {{iAm, 0, 0, 0}, "x I am"},  // at the very start
        {{iAm, 4, 2, 2}, "I am x"},  // a selection is dropped
        {{iAm, 1, 0, 1}, "I am x"},  // also one from the start: no word leaves the box
        {{QStringLiteral("I  am"), 2, 2, 0}, "I am x"}, // spaces on both sides
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box.text.toStdString() + " caret " + std::to_string(c.box.caret));
        EXPECT_EQ(SentenceOrdering::insertWord(c.box, QStringLiteral("x")), QString::fromUtf8(c.after));
    }
}

TEST_F(SentenceRules, UndoTakesBackASelectedWholeWordOrElseTheLastWord)
{
    struct Case
    {
        BoxState box;
        const char *after;
        const char *word; // nullptr: nothing taken
    };
    const QString s = QStringLiteral("I am here");
    const Case cases[] = {
        {{s, 9, 9, 0}, "I am", "here"},
        {{s, 4, 2, 2}, "I  here", "am"},   // the whole word am; one pass leaves two spaces
        {{s, 1, 0, 1}, "am here", "I"},    // the first word
        {{s, 9, 5, 4}, "I am", "here"},    // the last word selected
        {{s, 3, 2, 1}, "I am", "here"},    // part of a word: the last word
        {{s, 9, 2, 7}, "I am", "here"},    // two words: the last word
        {{s, 2, 2, 0}, "I am", "here"},    // caret just after a space: the last word, never an empty entry
        {{s, 5, 4, 1}, "I am", "here"},    // a lone space selected: the same
        {{QStringLiteral("Hi"), 0, 0, 0}, "", "Hi"},
        {{QString(), 0, 0, 0}, "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.box.selectionStart) + "+" + std::to_string(c.box.selectionLength));
        const SentenceOrdering::TakeBack t = SentenceOrdering::takeBack(c.box);
        EXPECT_EQ(t.text, QString::fromUtf8(c.after));
        ASSERT_EQ(t.word.has_value(), c.word != nullptr);
        if (c.word) {
            EXPECT_EQ(*t.word, QString::fromUtf8(c.word));
        }
    }
}

TEST_F(SentenceRules, JudgesTheBuiltSentence)
{
    const QString answer = QStringLiteral("Hello, Tom.");
    EXPECT_TRUE(SentenceOrdering::matches(QStringLiteral("hello , tom ."), answer, true));
    EXPECT_FALSE(SentenceOrdering::matches(QStringLiteral("tom , hello ."), answer, true));
    EXPECT_TRUE(SentenceOrdering::matches(answer, answer, false));
    EXPECT_FALSE(SentenceOrdering::matches(QStringLiteral("Tom. Hello,"), answer, false));
    EXPECT_FALSE(SentenceOrdering::matches(QStringLiteral("hello, tom."), answer, false));

    // Two spaces in a row: every word clicked in order still never makes the sentence.
    const QString twoSpaces = QStringLiteral("Me  too.");
    BoxState box;
    for (const QString &t : SentenceOrdering::tokens(twoSpaces, false)) {
        box.text = SentenceOrdering::insertWord(box, t);
        box.caret = static_cast<int>(box.text.size());
    }
    EXPECT_EQ(box.text, QStringLiteral("Me too."));
    EXPECT_FALSE(SentenceOrdering::matches(box.text, twoSpaces, false));
    EXPECT_TRUE(SentenceOrdering::matches(box.text, twoSpaces, true));
}

TEST_F(SentenceRules, HintsComparedWithoutSpaces)
{
    using Kind = SentenceOrdering::Hint::Kind;
    const QString answer = QStringLiteral("an apple a day");
    const QStringList list = {QStringLiteral("a"), QStringLiteral("an"), QStringLiteral("apple"), QStringLiteral("day")};
    struct Case
    {
        const char *built;
        QStringList entries;
        Kind kind;
        int entry;
    };
    const Case cases[] = {
        {"", list, Kind::Entry, 0},                                 // anappleaday begins with a
        {"a", {"an", "apple", "day"}, Kind::Nothing, -1},           // fits, but nothing continues it
        {"apple", {"a", "an", "day"}, Kind::WrongStart, -1},
        {"an", {"day", "Apple", "a"}, Kind::Entry, 1},              // letter case ignored
        {"an apple a day", {}, Kind::Nothing, -1},                  // an empty list: nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.built);
        const auto h = SentenceOrdering::findHint(QString::fromUtf8(c.built), answer, c.entries);
        EXPECT_EQ(h.kind, c.kind);
        EXPECT_EQ(h.entry, c.entry);
    }

    // A hint given counts and is written; a wrong start is not.
    auto d = drill({row("an apple a day")}, false);
    ASSERT_TRUE(d->start());
    d->fillEntries();
    lines.clear();
    EXPECT_FALSE(d->hint(QStringLiteral("day")));
    const auto first = d->hint(QString());
    ASSERT_TRUE(first);
    EXPECT_TRUE(QStringLiteral("anappleaday").startsWith(*first));
    EXPECT_EQ(d->feedback().hintsCaption(), QStringLiteral("1次提示"));
    EXPECT_EQ(lines, QStringList{QStringLiteral("提示1次，提示单词：") + *first});
}

TEST_F(SentenceRules, ConfirmsCountsAndSummarises)
{
    auto d = drill({row("One a."), row("Two b."), row("Three c."), row("Four d."), row("Five e.")}, false);
    QStringList sounds;
    QObject::connect(d.get(), &SentenceOrdering::right, [&](const QString &s) { sounds << s; });
    QObject::connect(d.get(), &SentenceOrdering::wrongRetry, [&](const QString &s) { sounds << s; });
    d->writeOpening();
    ASSERT_TRUE(d->start());
    EXPECT_EQ(d->summaryLine(), QStringLiteral("停止测试（排序）,没有全部完成。第3页～第4页。本次累计：共5个，0个答对，0次答错。"));
    d->checkAnswer(QStringLiteral("a. One"));
    d->checkAnswer(QStringLiteral("a. One"));
    do {
        d->checkAnswer(d->current().english);
        clock.advanceMs(7);
    } while (d->nextQuestion());
    EXPECT_EQ(sounds, QStringList({QStringLiteral("连续答错1.wav"), QStringLiteral("连续答错2.wav"),
                                   QStringLiteral("连续答对1.wav"), QStringLiteral("连续答对2.wav"),
                                   QStringLiteral("连续答对3.wav"), QStringLiteral("连续答对1.wav"),
                                   QStringLiteral("连续答对2.wav")}));
    QString finished;
    QObject::connect(d.get(), &SentenceOrdering::finished, [&](const QString &s) { finished = s; });
    d->close();
    const QString summary = QStringLiteral("停止测试（排序）,全部完成。第3页～第4页。本次累计：共5个，5个答对，2次答错。分数：71%");
    EXPECT_EQ(finished, summary);
    EXPECT_EQ(lines.mid(0, 2), QStringList({QString(90, QLatin1Char('-')), QStringLiteral("开始测试（排序），第3页～第4页")}));
    EXPECT_EQ(lines.filter(QStringLiteral("答错了：a. One")).size(), 2);
    EXPECT_EQ(lines.filter(QStringLiteral("答对了，有0次提示")).size(), 5);
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({summary, QString(90, QLatin1Char('='))}));

    // A new opening starts the counters again; the sound tallies go on.
    ASSERT_TRUE(d->start());
    d->checkAnswer(d->current().english);
    EXPECT_EQ(d->feedback().rightCaption(), QStringLiteral("1个答对"));
    EXPECT_EQ(sounds.back(), QStringLiteral("连续答对3.wav"));
}

TEST_F(SentenceRules, ASentenceAnsweredRightCountsOnce)
{
    // 确定 pressed again while the success sound plays (the box then shows the book's
    // sentence), or after the box was changed: the sentence was answered, nothing more counts.
    auto d = drill({row("One a."), row("Two b.")}, false);
    int sounds = 0;
    QObject::connect(d.get(), &SentenceOrdering::right, [&] { ++sounds; });
    QObject::connect(d.get(), &SentenceOrdering::wrongRetry, [&] { ++sounds; });
    ASSERT_TRUE(d->start());
    const QString first = d->current().english;
    lines.clear();
    for (const QString &built : {first, first, QStringLiteral("a. One"), first})
        d->checkAnswer(built);
    EXPECT_EQ(d->feedback().rightCaption(), QStringLiteral("1个答对"));
    EXPECT_EQ(d->feedback().wrongCaption(), QStringLiteral("0次答错"));
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(lines, QStringList{QStringLiteral("答对了，有0次提示")});
    // The next sentence is judged again.
    ASSERT_TRUE(d->nextQuestion());
    d->checkAnswer(QStringLiteral("wrong"));
    d->checkAnswer(d->current().english);
    EXPECT_FALSE(d->nextQuestion());
    EXPECT_EQ(d->summaryLine(), QStringLiteral("停止测试（排序）,全部完成。第3页～第4页。本次累计：共2个，2个答对，1次答错。分数：67%"));
}

} // namespace
