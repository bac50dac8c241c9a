#pragma once
// The scores of finished tests over the days, read from the summary lines the tests and
// drills write into the diary when they stop, for the viewer's chart. A summary reads, for
// example, "停止测试（听力）,全部完成。第12页～第13页。本次累计：共5个，5个选对，2次选错，
// 1次提示；分数：67%". Summaries without a score (stopped before any answer) are not tests
// with a result and are left out. Lines that failed their check cannot be read at all;
// they are counted per day so the chart can say how many it had to leave out.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>

#include <array>
#include <optional>

namespace korvana::records {

// The four kinds of test that write a scored summary, by their names in the diary.
enum class TestKind { Listening, Recognition, WordDrill, SentenceDrill };
inline constexpr int kTestKindCount = 4;
inline constexpr std::array<TestKind, kTestKindCount> kTestKinds = {TestKind::Listening, TestKind::Recognition,
                                                                   TestKind::WordDrill, TestKind::SentenceDrill};
// "听力", "认知", "单词", "排序": the name in "停止测试（...）".
QString TestKindName(TestKind kind);

struct TestScore
{
    TestKind kind = TestKind::Listening;
    int percent = 0;       // the score, "分数：" n "%"; can be negative
    bool complete = false; // "全部完成" rather than "没有全部完成"
    QTime time;            // when the summary was written
};

struct DayScores
{
    QDate day;
    QVector<TestScore> scores; // in the order written
    int tamperedLines = 0;     // lines shown as "出错：这里有一条记录被人为更改过！"
};

// Reads summary lines; a plain class so its rules are tested without a window.
class SummaryLineParser
{
public:
    // The score in one record text (what follows "◆HH:MM:SS "), or nothing when the text
    // is not a scored summary.
    static std::optional<TestScore> parseRecordText(const QString &text);
    // All scores and the count of failed lines in a day's display text as ReadDayRecords
    // returns it (numbered lines "    n ◆HH:MM:SS text").
    static DayScores parseDay(const QDate &day, const QString &displayText);
};

// The days of the list ("2024-03-15" entries), read from the diary and parsed; days with
// neither a score nor a failed line are left out. Reads files only, so it may run on a
// worker thread.
QVector<DayScores> ReadScoreHistory(const QStringList &dayEntries);

} // namespace korvana::records
