// The word drill's rules and its example sentences, on item sets made in memory.

#include "content/ProgramEnv.h"
#include "content/RecordSet.h"
#include "drills/ExampleSentences.h"
#include "drills/SentenceOrdering.h"
#include "drills/WordDrill.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using korvana::RecordSet;
using korvana::drills::ExampleSentences;
using korvana::drills::WordDrill;

namespace {

struct Row
{
    const char *page;
    int order;
    QVariant english;
    const char *category = "单词";
    const char *unit = "";
    const char *lesson = "";
    const char *chinese = "";
};

RecordSet itemSet(const std::vector<Row> &rows)
{
    std::vector<QVariantList> data;
    for (const Row &r : rows)
        data.push_back({QString::fromUtf8(r.page), r.order, r.english, QString::fromUtf8(r.chinese),
                        QString::fromUtf8(r.category), QString::fromUtf8(r.unit), QString::fromUtf8(r.lesson), 1.0, 2.0});
    return RecordSet({QStringLiteral("书页号"), QStringLiteral("顺序"), QStringLiteral("英文"), QStringLiteral("中文描述"),
                      QStringLiteral("项目类别"), QStringLiteral("所属单元"), QStringLiteral("所属课文"),
                      QStringLiteral("音频起点"), QStringLiteral("音频终点")},
                     std::move(data));
}

// A drill over a unit of words, writing its diary into `lines`.
class WordDrillRules : public ::testing::Test
{
protected:
    void SetUp() override { korvana::setClock(&clock); }
    void TearDown() override { korvana::setClock(nullptr); }

    std::unique_ptr<WordDrill> drill(const std::vector<Row> &rows, const QString &entry = QStringLiteral("U1"))
    {
        items = itemSet(rows);
        auto d = std::make_unique<WordDrill>(items, [this](const QString &l) { lines << l; });
        d->prepare();
        d->choose(entry);
        return d;
    }

    korvana::FakeClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 0, 0))};
    RecordSet items;
    QStringList lines;
};

TEST_F(WordDrillRules, ListsUnitsThenLessonsInTextbookOrderWithoutRepeats)
{
    // 书页号 sorts as text: page "10" comes before page "2".
    items = itemSet({{"2", 1, "dog", "单词", "Unit 2", "Lesson 3"},
                     {"10", 1, "cat", "单词", "Unit 1", "Lesson 1"},
                     {"10", 2, "hat", "单词", "Unit 1", "Lesson 2"},
                     {"2", 2, "red", "单词", "", "Lesson 3"},
                     {"3", 1, "Not a word.", "", "Unit 9", "Lesson 9"}});
    WordDrill d(items, [](const QString &) {});
    // The lessons' walk starts with "Lesson 1" although the last unit was "Unit 2"; "Lesson 3"
    // twice in a row is listed once.
    EXPECT_EQ(d.prepare(), QStringList({QStringLiteral("Unit 1"), QStringLiteral("Unit 2"), QStringLiteral("Lesson 1"),
                                        QStringLiteral("Lesson 2"), QStringLiteral("Lesson 3")}));

    RecordSet none = itemSet({{"1", 1, "Hello.", ""}});
    EXPECT_TRUE(WordDrill(none, [](const QString &) {}).prepare().isEmpty());
}

TEST_F(WordDrillRules, ChoosesTheUnitBeforeTheLessonAndTakesApostrophesAsLetters)
{
    auto d = drill({{"1", 1, "cat", "单词", "Tom's", "A"},
                    {"1", 2, "dog", "单词", "B", "Tom's"},
                    {"1", 3, "pig", "单词", "B", "B"}},
                   QStringLiteral("Tom's"));
    EXPECT_TRUE(d->hasItems());
    EXPECT_EQ(d->current().english, QStringLiteral("cat"));
    EXPECT_EQ(d->feedback().totalCaption(), QStringLiteral("共1个"));
    EXPECT_EQ(lines.mid(0, 2), QStringList({QString(90, QLatin1Char('-')), QStringLiteral("开始测试（单词），Tom's")}));

    // A name both unit and lesson selects the unit's words: B is the unit of dog and pig.
    EXPECT_TRUE(d->choose(QStringLiteral("B")));
    EXPECT_EQ(d->feedback().total(), 2);

    EXPECT_FALSE(d->choose(QStringLiteral("nothing")));
    EXPECT_FALSE(d->hasCurrent());
}

TEST_F(WordDrillRules, JudgesEnter)
{
    struct Case
    {
        const char *typed;
        WordDrill::Verdict verdict;
        const char *message;
    };
    const Case cases[] = {
        {"", WordDrill::Verdict::Empty, "您没有输入单词。请拼写单词。"},
        {"apple", WordDrill::Verdict::Right, ""},
        {"Apple", WordDrill::Verdict::WrongCase, "拼错了！请注意单词中字母的大小写。"},
        {"aple", WordDrill::Verdict::Wrong, "拼写错误。"},
        {"apple ", WordDrill::Verdict::Wrong, "拼写错误。"},
        {" apple", WordDrill::Verdict::Wrong, "拼写错误。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        lines.clear();
        auto d = drill({{"1", 1, "apple", "单词", "U1"}});
        lines.clear();
        const WordDrill::Judgement j = d->judge(QString::fromUtf8(c.typed));
        EXPECT_EQ(j.verdict, c.verdict);
        EXPECT_EQ(j.message, QString::fromUtf8(c.message));
        const bool right = c.verdict == WordDrill::Verdict::Right;
        const bool judged = c.verdict != WordDrill::Verdict::Empty;
        EXPECT_EQ(d->feedback().right(), right ? 1 : 0);
        EXPECT_EQ(d->feedback().wrong(), judged && !right ? 1 : 0);
        EXPECT_EQ(j.sound, !judged ? QString() : right ? QStringLiteral("连续答对1.wav") : QStringLiteral("连续答错1.wav"));
        EXPECT_EQ(lines, !judged ? QStringList()
                         : right ? QStringList{QStringLiteral("答对了：apple")}
                                 : QStringList{QStringLiteral("答错了：应答 apple，错答了 ") + QString::fromUtf8(c.typed)});
    }
}

TEST_F(WordDrillRules, EnterTwiceCountsOnceAndEachWordAskedCountsOnce)
{
    auto d = drill({{"1", 1, "red", "单词", "U1"}, {"1", 2, "red", "单词", "U1"}, {"1", 3, "blue", "单词", "U1"}});
    EXPECT_EQ(d->judge(QStringLiteral("red")).sound, QStringLiteral("连续答对1.wav"));
    // Enter again on the same word: the sound of the running count, nothing counted.
    EXPECT_EQ(d->judge(QStringLiteral("red")).sound, QStringLiteral("连续答对1.wav"));
    EXPECT_EQ(lines.count(QStringLiteral("答对了：red")), 2);
    EXPECT_EQ(d->feedback().right(), 1);
    ASSERT_TRUE(d->advanceAfterRight());
    EXPECT_EQ(d->current().position, 2);
    // The second red is another word asked: it counts like any other.
    EXPECT_EQ(d->judge(QStringLiteral("red")).sound, QStringLiteral("连续答对2.wav"));
    ASSERT_TRUE(d->advanceAfterRight());
    EXPECT_EQ(d->judge(QStringLiteral("blue")).sound, QStringLiteral("连续答对3.wav"));
    EXPECT_FALSE(d->advanceAfterRight());
    EXPECT_EQ(lines.at(lines.size() - 2),
              QStringLiteral("停止测试（单词）,全部完成。本次累计：共3个，3个答对，0次答错，0次提示；分数：100%"));
    EXPECT_EQ(lines.back(), QString(90, QLatin1Char('=')));
}

TEST_F(WordDrillRules, ANewTestCountsItsRightAnswersWhateverTheTestBeforeEndedWith)
{
    // The unit done once, then again meeting first the word answered last (a one-word unit,
    // or a redo in another order): the new test counts that answer.
    const std::vector<std::vector<Row>> units = {
        {{"1", 1, "cat", "单词", "U1"}},
        {{"1", 1, "cat", "单词", "U1"}, {"1", 2, "dog", "单词", "U1"}},
    };
    for (const std::vector<Row> &rows : units) {
        SCOPED_TRACE(rows.size());
        auto d = drill(rows);
        do {
            d->judge(d->current().english);
        } while (d->advanceAfterRight());
        ASSERT_EQ(d->feedback().right(), static_cast<int>(rows.size()));

        d->choose(QStringLiteral("U1"));
        for (size_t i = 1; i < rows.size(); ++i)
            ASSERT_TRUE(d->nextQuestion()); // on to the word answered last
        EXPECT_EQ(d->current().english, rows.back().english.toString());
        EXPECT_EQ(d->judge(d->current().english).sound, QStringLiteral("连续答对1.wav"));
        EXPECT_EQ(d->feedback().right(), 1);
        EXPECT_FALSE(d->advanceAfterRight());
        EXPECT_TRUE(lines.at(lines.size() - 2).contains(QStringLiteral("，1个答对，"))) << lines.at(lines.size() - 2).toStdString();
    }
}

TEST_F(WordDrillRules, ScoresCountHintsAndCanBeNegative)
{
    struct Case
    {
        int words;
        int hintsOnFirst;
        int wrongOnFirst;
        const char *ending;
    };
    const Case cases[] = {
        {3, 2, 0, "共3个，3个答对，0次答错，2次提示；分数：80%"},
        {1, 5, 0, "共1个，1个答对，0次答错，5次提示；分数：-50%"},
        {2, 0, 2, "共2个，2个答对，2次答错，0次提示；分数：50%"},
    };
    for (const Case &c : cases) {
        std::vector<Row> rows;
        const char *words[] = {"one", "two", "six"};
        for (int i = 0; i < c.words; ++i)
            rows.push_back({"1", i + 1, QString::fromUtf8(words[i]), "单词", "U1"});
        lines.clear();
        auto d = drill(rows);
        QString finished;
        QObject::connect(d.get(), &WordDrill::finished, [&](const QString &s) { finished = s; });
        for (int h = 0; h < c.hintsOnFirst; ++h)
            EXPECT_EQ(d->hint(), std::optional<QString>(d->current().english));
        for (int w = 0; w < c.wrongOnFirst; ++w)
            d->judge(QStringLiteral("x"));
        do {
            d->judge(d->current().english);
        } while (d->advanceAfterRight());
        EXPECT_TRUE(finished.endsWith(QString::fromUtf8(c.ending))) << finished.toStdString();
        EXPECT_EQ(lines.count(QStringLiteral("提示了，提示单词：one")), c.hintsOnFirst);
    }
}

TEST_F(WordDrillRules, RandomOrderAsksEveryWordOnceAndTextbookOrderTakesTheFirstLeft)
{
    auto d = drill({{"1", 1, "a1", "单词", "U1"}, {"1", 2, "a2", "单词", "U1"}, {"1", 3, "a3", "单词", "U1"},
                    {"1", 4, "a4", "单词", "U1"}, {"1", 5, "a5", "单词", "U1"}});
    d->setTextbookOrder(false);
    std::set<int> asked{d->current().position};
    for (int i = 0; i < 2; ++i) {
        clock.advanceMs(37);
        ASSERT_TRUE(d->nextQuestion());
        asked.insert(d->current().position);
    }
    EXPECT_EQ(asked.size(), 3u);
    d->setTextbookOrder(true);
    ASSERT_TRUE(d->nextQuestion());
    int firstLeft = 1;
    while (asked.count(firstLeft))
        ++firstLeft;
    EXPECT_EQ(d->current().position, firstLeft);
    asked.insert(firstLeft);
    ASSERT_TRUE(d->nextQuestion());
    asked.insert(d->current().position);
    EXPECT_EQ(asked.size(), 5u);
    EXPECT_FALSE(d->nextQuestion());
    for (int p : asked)
        EXPECT_EQ(d->usedList().count(QLatin1Char('|') + QString::number(p) + QLatin1Char('|')), 1);
}

TEST_F(WordDrillRules, AWordWithoutEnglishCanOnlyBeSkipped)
{
    auto d = drill({{"1", 1, QVariant(), "单词", "U1"}, {"1", 2, "", "单词", "U1"}, {"1", 3, "ok", "单词", "U1"}});
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(d->current().english.isEmpty());
        EXPECT_EQ(d->judge(QStringLiteral("x")).verdict, WordDrill::Verdict::Wrong);
        EXPECT_EQ(d->judge(QString()).verdict, WordDrill::Verdict::Empty);
        ASSERT_TRUE(d->nextQuestion());
    }
    EXPECT_EQ(d->current().english, QStringLiteral("ok"));
}

TEST(DrillDiary, TheRulesAreRecordsOfTheirOwn)
{
    // Each drill from its opening to its end: the 90 "-" and the 90 "=" are records of their
    // own, the opening text follows the first and the summary precedes the second.
    korvana::FakeClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 0, 0))};
    korvana::setClock(&clock);
    RecordSet items = itemSet({{"1", 1, "cat", "单词", "U1"}});
    struct Case
    {
        const char *opening;
        std::function<void(const korvana::drills::DiaryWriter &)> run;
    };
    const Case cases[] = {
        {"开始测试（单词），U1",
         [&](const korvana::drills::DiaryWriter &diary) {
             WordDrill d(items, diary);
             d.prepare();
             d.choose(QStringLiteral("U1"));
             d.judge(QStringLiteral("cat"));
             EXPECT_FALSE(d.advanceAfterRight());
         }},
        {"开始测试（排序），第3页～第4页",
         [](const korvana::drills::DiaryWriter &diary) {
             korvana::drills::SentenceOrdering d(diary);
             d.setPage({{1, QStringLiteral("Hello, Tom."), QString(), 1, 2}}, QStringLiteral("3"), QStringLiteral("4"));
             d.writeOpening();
             ASSERT_TRUE(d.start());
             d.checkAnswer(QStringLiteral("Hello, Tom."));
             d.close();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.opening);
        QStringList lines;
        c.run([&](const QString &l) { lines << l; });
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines.mid(0, 2), QStringList({QString(90, QLatin1Char('-')), QString::fromUtf8(c.opening)}));
        EXPECT_EQ(lines.back(), QString(90, QLatin1Char('=')));
        EXPECT_TRUE(lines.at(lines.size() - 2).startsWith(QStringLiteral("停止测试（"))) << lines.at(lines.size() - 2).toStdString();
        // No other record carries a rule.
        EXPECT_EQ(lines.filter(QStringLiteral("----------")).size(), 1);
        EXPECT_EQ(lines.filter(QStringLiteral("==========")).size(), 1);
    }
    korvana::setClock(nullptr);
}

// --- Example sentences --------------------------------------------------------------------

TEST(ExampleSentenceRules, CountingAndShowingDiffer)
{
    struct Case
    {
        const char *english;
        const char *word;
        bool counted;
        const char *shown; // nullptr: never shown
    };
    const Case cases[] = {
        {"The cat sat.", "cat", true, "The *** sat."},
        {"Cat", "cat", false, nullptr},                       // the word itself
        {"Tom is here.", "tom", true, "*** is here."},        // proper-case mask
        {"Catch the cat.", "cat", false, "Catch the ***."},   // first occurrence inside Catch
        {"THE CAT SAT.", "cat", true, nullptr},               // counted, never shown
        {"Concatenate.", "cat", false, nullptr},
        {"cat, cat.", "cat", true, "***, ***."},
        {"Good Morning, Miss Li.", "good morning", true, "************, Miss Li."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.english);
        const QString english = QString::fromUtf8(c.english), word = QString::fromUtf8(c.word);
        EXPECT_EQ(ExampleSentences::counts(english, word), c.counted);
        const auto masked = ExampleSentences::masked(english, word);
        EXPECT_EQ(masked.has_value(), c.shown != nullptr);
        if (masked && c.shown) {
            EXPECT_EQ(*masked, QString::fromUtf8(c.shown));
        }
    }
}

TEST(ExampleSentenceRules, PageLabels)
{
    const std::pair<const char *, const char *> cases[] = {
        {"A-1-12-1", "[第12-13页] "}, {"A-1-12-0", "[第12页] "}, {"A-1-12-2", "[第12页] "},
        {"A-1-07x-1", "[第7-8页] "},  {"A-1-12", nullptr},        {"12", nullptr},
    };
    for (const auto &[key, label] : cases) {
        const auto got = ExampleSentences::pageLabel(QString::fromUtf8(key));
        ASSERT_EQ(got.has_value(), label != nullptr) << key;
        if (label) {
            EXPECT_EQ(*got, QString::fromUtf8(label));
        }
    }
}

TEST(ExampleSentenceRules, StepsInACircleOverTheWholeBook)
{
    // The drill's filter on the shared set does not restrict the examples.
    RecordSet items = itemSet({{"B-1-20-0", 1, "A cat and a dog.", "", "U2", "", "猫和狗。"},
                               {"A-1-12-1", 2, "The cat sat.", "", "U1", "", "猫坐着。"},
                               {"A-1-12-1", 1, "cat", "单词", "U1"},
                               {"A-1-12-1", 3, "Catch the cat.", "", "U1", "", ""},
                               {"C-1", 1, "My cat.", "", "U3", "", "我的猫。"}});
    items.setFilter(QStringLiteral("所属单元 = 'U1'"));
    ExampleSentences ex;
    ex.collect(items, QStringLiteral("cat"));
    EXPECT_EQ(ex.count(), 3);
    EXPECT_EQ(ex.countCaption(), QStringLiteral("有3个例句"));

    QStringList english, chinese;
    for (int i = 0; i < 5; ++i) {
        const auto shown = ex.step(true);
        ASSERT_TRUE(shown);
        english << shown->english;
        chinese << shown->chinese.value_or(QStringLiteral("(kept)"));
    }
    EXPECT_EQ(english, QStringList({QStringLiteral("The *** sat."), QStringLiteral("Catch the ***."),
                                    QStringLiteral("A *** and a dog."), QStringLiteral("My ***."),
                                    QStringLiteral("The *** sat.")}));
    EXPECT_EQ(chinese, QStringList({QStringLiteral("[第12-13页] 猫坐着。"), QStringLiteral("[第12-13页] "),
                                    QStringLiteral("[第20页] 猫和狗。"), QStringLiteral("(kept)"),
                                    QStringLiteral("[第12-13页] 猫坐着。")}));
    EXPECT_EQ(ex.step(false)->english, QStringLiteral("My ***."));
}

TEST(ExampleSentenceRules, AWordWithAnApostropheFindsItsExamples)
{
    // The word is looked for as written: an apostrophe is a letter of it, not a wildcard.
    RecordSet items = itemSet({{"A-1-2-0", 1, "It's six o'clock.", "", "", "", "六点了。"},
                               {"A-1-3-0", 1, "I don't know.", "", "", "", "我不知道。"},
                               {"A-1-4-0", 1, "It's a cat.", "", "", "", "是一只猫。"},
                               {"A-1-5-0", 1, "It?s not.", "", "", "", ""},
                               {"A-1-5-0", 2, "o'clock", "单词"},
                               {"A-1-5-0", 3, "don't", "单词"},
                               {"A-1-5-0", 4, "it's", "单词"}});
    struct Case
    {
        const char *word;
        int count;
        const char *english;
        const char *chinese;
    };
    const Case cases[] = {
        {"o'clock", 1, "It's six *******.", "[第2页] 六点了。"},
        {"don't", 1, "I ***** know.", "[第3页] 我不知道。"},
        {"it's", 2, "**** six o'clock.", "[第2页] 六点了。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        ExampleSentences ex;
        ex.collect(items, QString::fromUtf8(c.word));
        EXPECT_EQ(ex.count(), c.count);
        EXPECT_EQ(ex.countCaption(), QStringLiteral("有%1个例句").arg(c.count));
        const auto shown = ex.step(true);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->english, QString::fromUtf8(c.english));
        EXPECT_EQ(shown->chinese.value_or(QString()), QString::fromUtf8(c.chinese));
    }
}

TEST(ExampleSentenceRules, OneExampleShowsAgainAndNoneShowsNothing)
{
    RecordSet items = itemSet({{"A-1-1-0", 1, "A red hat.", ""}, {"A-1-1-0", 2, "red", "单词"}});
    ExampleSentences ex;
    ex.collect(items, QStringLiteral("red"));
    EXPECT_EQ(ex.count(), 1);
    EXPECT_EQ(ex.step(true)->english, QStringLiteral("A *** hat."));
    EXPECT_EQ(ex.step(true)->english, QStringLiteral("A *** hat."));
    EXPECT_EQ(ex.step(false)->english, QStringLiteral("A *** hat."));

    for (const char *word : {"blue", "don't", ""}) {
        ex.collect(items, QString::fromUtf8(word));
        EXPECT_EQ(ex.count(), 0) << word;
        EXPECT_FALSE(ex.step(true)) << word;
    }
}

} // namespace
