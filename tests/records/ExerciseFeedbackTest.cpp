#include "records/ExerciseFeedback.h"

#include <QStringList>

#include <gtest/gtest.h>

using korvana::records::ExerciseFeedback;

TEST(ExerciseFeedback, SoundsCycleWithTheRunningCountsNotWithStreaks)
{
    ExerciseFeedback f(ExerciseFeedback::testTexts());
    // Right, wrong three times, right three more times: success 1, failure 1 2 1, success 2 3 1.
    QStringList heard;
    heard << f.answeredRight();
    for (int i = 0; i < 3; ++i)
        heard << f.answeredWrong();
    for (int i = 0; i < 3; ++i)
        heard << f.answeredRight();
    EXPECT_EQ(heard, QStringList({"连续答对1.wav", "连续答错1.wav", "连续答错2.wav", "连续答错1.wav", "连续答对2.wav",
                                  "连续答对3.wav", "连续答对1.wav"}));
    EXPECT_EQ(f.rightCaption(), QStringLiteral("4个选对"));
    EXPECT_EQ(f.wrongCaption(), QStringLiteral("3次选错"));
    f.reset();
    EXPECT_EQ(f.rightCaption(), QStringLiteral("0个选对"));
    EXPECT_EQ(f.answeredRight(), QStringLiteral("连续答对1.wav"));
}

TEST(ExerciseFeedback, ScoresAndCaptions)
{
    struct Case
    {
        int total, right, wrong, hints;
        bool countHints;
        const char *score; // nullptr: no score
        bool complete;
    };
    const Case cases[] = {
        {5, 5, 2, 1, true, "67%", true},   // the listening test's example: (5 - 0.3) / 7
        {3, 3, 0, 2, true, "80%", true},   // word drill: (3 - 0.6) / 3
        {3, 1, 0, 5, true, "-50%", false}, // hints can make it negative
        {5, 5, 2, 4, false, "71%", true},  // the sentence drill leaves hints out: 5 / 7
        {5, 2, 0, 0, true, "100%", false}, // stopped after two of five
        {5, 0, 0, 3, true, nullptr, false}, // no answer: no score
        {0, 0, 0, 0, true, nullptr, false}, // nothing to ask is never complete
        {8, 1, 7, 0, true, "13%", false},  // 12.5 goes away from zero
        // Exact halves that a binary fraction puts just below the half: the score comes
        // from the whole counts, so each still goes away from zero.
        {20, 10, 10, 3, true, "46%", false}, // 9.1 / 20 = 45.5 %
        {4, 3, 1, 7, true, "23%", false},    // 0.9 / 4 = 22.5 %
        {8, 1, 7, 4, true, "-3%", false},    // -0.2 / 8 = -2.5 %
    };
    for (const Case &c : cases) {
        ExerciseFeedback f(ExerciseFeedback::drillTexts());
        f.setTotal(c.total);
        for (int i = 0; i < c.right; ++i)
            f.answeredRight();
        for (int i = 0; i < c.wrong; ++i)
            f.answeredWrong();
        for (int i = 0; i < c.hints; ++i)
            f.hintGiven();
        const std::optional<QString> s = f.score(c.countHints);
        if (c.score)
            EXPECT_EQ(s.value_or(QString()), QString::fromUtf8(c.score)) << c.right << "/" << c.wrong << "/" << c.hints;
        else
            EXPECT_FALSE(s.has_value());
        EXPECT_EQ(f.complete(), c.complete);
        EXPECT_EQ(f.endingText(QStringLiteral("排序")),
                  c.complete ? QStringLiteral("停止测试（排序）,全部完成。") : QStringLiteral("停止测试（排序）,没有全部完成。"));
    }
    EXPECT_EQ(ExerciseFeedback::percent(-1, 8), QStringLiteral("-13%"));
    EXPECT_EQ(ExerciseFeedback::percent(91, -200), QStringLiteral("-46%"));
    ExerciseFeedback f(ExerciseFeedback::drillTexts());
    f.setTotal(12);
    f.answeredWrong();
    f.hintGiven();
    EXPECT_EQ(f.totalCaption() + f.rightCaption() + f.wrongCaption() + f.hintsCaption(),
              QStringLiteral("共12个0个答对1次答错1次提示"));
    EXPECT_EQ(ExerciseFeedback::pageRange("12", "13"), QStringLiteral("第12页～第13页。"));
}
