// The record viewer's rules without its window: the list of days, day stepping, the date
// label, the list's room in the side panel, and reading scores from the summary lines.

#include "TestFolder.h"
#include "content/ProgramEnv.h"
#include "records/ScoreChart.h"
#include "records/ScoreHistory.h"
#include "records/StudyRecords.h"
#include "records/ViewerRules.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace korvana::records;

namespace {

// Creates or truncates the file. The ASSERT only ends this helper, not the calling test.
void touch(const QString &path, const QByteArray &bytes = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(RecordDayList, ValidDatesFromTxtNamesOncePerDayOldestFirst)
{
    korvana::test::TestFolder folder;
    QDir dir(folder.path());
    // Kept: underscore or hyphen separators and an upper-case .TXT. Dropped: a suffix after the
    // day, 30 February, names that are not dates, .dat, one-digit fields with a trailing
    // underscore, and folders.
    for (const char *name : {"2024_03_15.txt", "2024_03_15x.txt", "2024_03_14.txt", "!学习记录文件夹.txt",
                             "2024_02_30.txt", "notes.txt", "2024-03-16.txt", "2024_03_17.dat", "2023_12_31.TXT",
                             "2024_3_15_.txt"})
        touch(dir.filePath(QString::fromUtf8(name)));
    dir.mkdir(QStringLiteral("2024_03_18.txt")); // a folder is not a record file

    // Entries come back as yyyy-MM-dd, oldest first.
    EXPECT_EQ(RecordDayList(folder.path()),
              (QStringList{QStringLiteral("2023-12-31"), QStringLiteral("2024-03-14"), QStringLiteral("2024-03-15"),
                           QStringLiteral("2024-03-16")}));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(RecordDayList(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST(ViewerRules, StepsDaysAcrossMonthsYearsAndLeapDays)
{
    struct Case
    {
        const char *day;
        int step;
        const char *expected;
    };
    // Steps follow the calendar, so leap years give 29 February and years roll over. Text that is
    // not a day comes back unchanged.
    for (const Case &c : {Case{"2024_03_15", -1, "2024_03_14"}, Case{"2024_03_01", -1, "2024_02_29"},
                          Case{"2023_03_01", -1, "2023_02_28"}, Case{"2024_12_31", 1, "2025_01_01"},
                          Case{"2024_01_01", -1, "2023_12_31"}, Case{"2024_02_28", 1, "2024_02_29"},
                          Case{"not a day", 1, "not a day"}, Case{"", -1, ""}})
        EXPECT_EQ(StepDay(QString::fromUtf8(c.day), c.step), QString::fromUtf8(c.expected)) << c.day << c.step;
}

TEST(ViewerRules, DateLabelListEntriesAndTheListsRoom)
{
    // The label breaks after the year. List entries and day names convert into each other by
    // swapping '_' and '-'.
    EXPECT_EQ(DayLabel(QStringLiteral("2024_03_15")), QStringLiteral("2024年\n03月15日"));
    EXPECT_EQ(ListEntryOfDay(QStringLiteral("2024_03_15")), QStringLiteral("2024-03-15"));
    EXPECT_EQ(DayOfListEntry(QStringLiteral("2024-03-15")), QStringLiteral("2024_03_15"));

    // The list gets the panel's height less the room already used, here 4000 - 3400 = 600.
    EXPECT_EQ(ListHeightInPanel(4000, 3400), 600);
    // 3999 - 3400 = 599 is under the 600 minimum, so there is no room, shown as -1.
    EXPECT_EQ(ListHeightInPanel(3999, 3400), -1);
    EXPECT_EQ(ListHeightInPanel(9000, 3400), 5600);
    EXPECT_EQ(ListHeightInPanel(1000, 3400), -1);
}

TEST(SummaryLineParser, ReadsTheScoredSummariesOfEveryTestAndNothingElse)
{
    struct Case
    {
        const char *text;
        bool scored;
        TestKind kind;
        int percent;
        bool complete;
    };
    // A line scores only when it starts with a stop summary of a known test kind and ends in a
    // whole-number percent, which may be negative. Completeness follows whether the line says
    // 没有全部完成. A start line, a prefix before the summary, an unknown kind, a non-numeric percent or
    // text after the percent all give no score.
    const Case cases[] = {
        {"停止测试（听力）,全部完成。第12页～第13页。本次累计：共5个，5个选对，2次选错，1次提示；分数：67%", true,
         TestKind::Listening, 67, true},
        {"停止测试（认知）,没有全部完成。第3页～第3页。本次累计：共5个，2个选对，0次选错，0次提示；分数：100%",
         true, TestKind::Recognition, 100, false},
        {"停止测试（单词）,全部完成。本次累计：共12个，12个答对，3次答错，2次提示；分数：80%", true,
         TestKind::WordDrill, 80, true},
        {"停止测试（单词）,全部完成。本次累计：共1个，1个答对，0次答错，5次提示；分数：-50%", true,
         TestKind::WordDrill, -50, true},
        {"停止测试（排序）,全部完成。第3页～第4页。本次累计：共5个，5个答对，2次答错。分数：71%", true,
         TestKind::SentenceDrill, 71, true},
        // Stopped before any answer: no score, so no result to chart.
        {"停止测试（听力）,没有全部完成。第5页～第5页。本次累计：共4个，0个选对，0次选错，0次提示；", false, {}, 0,
         false},
        {"开始测试（听力），第12页～第13页", false, {}, 0, false},
        {"答对了：停止测试（听力）,全部完成。分数：67%", false, {}, 0, false},
        {"停止测试（跳绳）,全部完成。分数：67%", false, {}, 0, false},
        {"停止测试（听力）,全部完成。分数：abc%", false, {}, 0, false},
        {"停止测试（听力）,全部完成。分数：67% 后来又写了字", false, {}, 0, false},
        {"", false, {}, 0, false},
    };
    for (const Case &c : cases) {
        const auto score = SummaryLineParser::parseRecordText(QString::fromUtf8(c.text));
        // The ASSERT ends the test at the first case whose scoring is wrong. Field checks run only
        // for cases that score.
        ASSERT_EQ(score.has_value(), c.scored) << c.text;
        if (!score)
            continue;
        EXPECT_EQ(score->kind, c.kind) << c.text;
        EXPECT_EQ(score->percent, c.percent) << c.text;
        EXPECT_EQ(score->complete, c.complete) << c.text;
    }
}

TEST(SummaryLineParser, ADaysDisplayTextGivesItsScoresAndItsFailedLines)
{
    // The flag text that ReadDayRecords writes for a failed line, so the day text below matches
    // what the reader shows.
    const QString tampered = mdlFileBinText::kTamperedLine;
    const QString text = QStringLiteral("    0 ◆08:15:30 ") + QString(82, QLatin1Char('*')) + QStringLiteral("开始学习\r\n")
                         + QStringLiteral("    1 ") + tampered + QStringLiteral("\r\n")
                         + QStringLiteral("    3 ◆08:20:01 停止测试（听力）,全部完成。第1页～第1页。本次累计：共2个，2个选对，"
                                          "0次选错，0次提示；分数：100%\r\n")
                         + QStringLiteral("    4 ") + tampered + QStringLiteral("\r\n")
                         + QStringLiteral("12345 ◆23:59:59 停止测试（排序）,没有全部完成。第3页～第4页。本次累计：共5个，"
                                          "1个答对，1次答错。分数：50%\r\n");
    const DayScores day = SummaryLineParser::parseDay(QDate(2024, 3, 15), text);
    EXPECT_EQ(day.day, QDate(2024, 3, 15));
    // Both flagged lines are counted. The gap where number 2 is missing counts for nothing.
    EXPECT_EQ(day.tamperedLines, 2);
    // Only the two stop summaries score, and the five-digit line number 12345 still parses.
    ASSERT_EQ(day.scores.size(), 2);
    EXPECT_EQ(day.scores.at(0).kind, TestKind::Listening);
    // The time is taken from the stamp after the diamond.
    EXPECT_EQ(day.scores.at(0).time, QTime(8, 20, 1));
    EXPECT_EQ(day.scores.at(1).kind, TestKind::SentenceDrill);
    EXPECT_EQ(day.scores.at(1).percent, 50);
    EXPECT_FALSE(day.scores.at(1).complete);

    // The no-records text gives neither scores nor flagged lines.
    const DayScores none = SummaryLineParser::parseDay(QDate(2024, 3, 15), mdlFileBinText::kNoRecords);
    EXPECT_TRUE(none.scores.isEmpty());
    EXPECT_EQ(none.tamperedLines, 0);
}

TEST(ScoreChart, TheAxisReachesDownToTheLowestScore)
{
    const auto history = [](std::initializer_list<int> percents) {
        DayScores day;
        for (int p : percents)
            day.scores.append(TestScore{TestKind::WordDrill, p, true, {}});
        return QVector<DayScores>{day};
    };
    // The axis always tops at 100. It bottoms at 0, or at the lowest negative score rounded down
    // to a multiple of ten: -47 gives -50, and -1 gives -10.
    EXPECT_EQ(ScoreAxisRange({}), std::make_pair(0, 100));
    EXPECT_EQ(ScoreAxisRange(history({0, 67, 100})), std::make_pair(0, 100));
    EXPECT_EQ(ScoreAxisRange(history({-50, 80})), std::make_pair(-50, 100));
    EXPECT_EQ(ScoreAxisRange(history({-47})), std::make_pair(-50, 100));
    EXPECT_EQ(ScoreAxisRange(history({-1})), std::make_pair(-10, 100));
}

TEST(ScoreChart, DotsStandOnTheirDayAtTheirScoreAndKindsSideBySide)
{
    DayScores first{QDate(2024, 3, 12), {TestScore{TestKind::Listening, 75, true, QTime(9, 5)},
                                         TestScore{TestKind::SentenceDrill, 75, false, QTime(9, 30)}}, 0};
    DayScores quiet{QDate(2024, 3, 13), {}, 2}; // failed lines only: no place on the x axis
    // The -20 word drill sets the axis bottom to -20, which is already a multiple of ten.
    DayScores second{QDate(2024, 3, 14), {TestScore{TestKind::WordDrill, -20, true, QTime(10, 0)}}, 0};
    const QVector<DayScores> history{first, quiet, second};
    const ScoreChartGeometry g(history, QSize(464, 380));

    // In a 464 by 380 area the plot leaves 48 on the left, 16 on the right and 40 above and below.
    EXPECT_EQ(g.plot(), QRectF(48, 40, 400, 300));
    EXPECT_EQ(g.axisLow(), -20);
    ASSERT_EQ(g.days().size(), 2);
    // Only days with scores get x places: two 200-wide slots across the 400, centred at 48 + 100
    // and 48 + 300.
    EXPECT_DOUBLE_EQ(g.dayX(0), 148);
    EXPECT_DOUBLE_EQ(g.dayX(1), 348);
    EXPECT_DOUBLE_EQ(g.scoreY(100), 40);
    EXPECT_DOUBLE_EQ(g.scoreY(-20), 340);
    // 300 pixels over 120 points is 2.5 a point, so 0 lies at 340 - 20 × 2.5 = 290.
    EXPECT_DOUBLE_EQ(g.scoreY(0), 290);

    const auto dots = g.dots();
    ASSERT_EQ(dots.size(), 3);
    // Kind by kind: listening, word drill, sentence drill.
    EXPECT_EQ(dots.at(0).score.kind, TestKind::Listening);
    EXPECT_EQ(dots.at(1).day, QDate(2024, 3, 14));
    EXPECT_GT(dots.at(1).at.y(), g.scoreY(0)); // a negative score sits below the 0 % line
    // The two 75 % dots of the same day share a height, are moved apart sideways, and stay within
    // 10 of the day's x.
    EXPECT_DOUBLE_EQ(dots.at(0).at.y(), dots.at(2).at.y());
    EXPECT_LT(dots.at(0).at.x(), dots.at(2).at.x()); // same day, same score: side by side
    EXPECT_LT(std::abs(dots.at(0).at.x() - g.dayX(0)), 10);

    // dotAt looks within the given distance, 7 here. A point 1 right and 2 down of a dot hits it,
    // while a point high in the plot away from every dot hits none.
    const auto hit = g.dotAt(dots.at(2).at + QPointF(1, 2), 7);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->score.kind, TestKind::SentenceDrill);
    // The text is the date, the time, the kind's short name and the score, plus a bracketed note
    // when the test was not complete.
    EXPECT_EQ(ScoreChart::dotText(*hit), QStringLiteral("2024-03-12 09:30 排序 75%（没有全部完成）"));
    EXPECT_FALSE(g.dotAt(QPointF(250, 60), 7).has_value());

    // A year of daily tests: labels thinned so that each has room.
    QVector<DayScores> year;
    for (int d = 0; d < 365; ++d)
        year.append(DayScores{QDate(2024, 1, 1).addDays(d), {TestScore{}}, 0});
    const ScoreChartGeometry busy(year, QSize(464, 380));
    // labelEvery gives the smallest step in days whose label spacing reaches 40 pixels. The step
    // one shorter falls below 40.
    const qsizetype every = busy.labelEvery(40);
    EXPECT_GE(busy.dayX(every) - busy.dayX(0), 40);
    EXPECT_LT(busy.dayX(every - 1) - busy.dayX(0), 40);
}

} // namespace
