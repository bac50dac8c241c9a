// The settings panel's rules without a window: reading and rounding the numeric boxes,
// the ranges, the arrows, the font size that follows the typing, the radio pair and the
// panel's place in the reader.

#include "settings/SettingsRules.h"

#include <gtest/gtest.h>

#include <climits>

using namespace korvana::settingspanel;

namespace {

struct CommitCase
{
    const char *text;
    const NumericRange *range;
    const char *expected;
};

void PrintTo(const CommitCase &c, std::ostream *os) { *os << '"' << c.text << '"'; }

class Commit : public ::testing::TestWithParam<CommitCase>
{};

TEST_P(Commit, LeavingABoxRoundsAndHoldsTheValueInItsRange)
{
    const CommitCase &c = GetParam();
    EXPECT_EQ(committedText(QString::fromUtf8(c.text), *c.range), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    SettingsRules, Commit,
    ::testing::Values(
        CommitCase{"35", &kFontSize, "30"}, CommitCase{"12", &kFontSize, "16"}, CommitCase{"abc", &kFontSize, "16"},
        CommitCase{"", &kFontSize, "16"}, CommitCase{" 25 ", &kFontSize, "25"},
        // Halves go to the even neighbour.
        CommitCase{"16.5", &kFontSize, "16"}, CommitCase{"17.5", &kFontSize, "18"}, CommitCase{"0.5", &kPause, "0"},
        CommitCase{"1.5", &kPause, "2"}, CommitCase{"20.4", &kPause, "20"}, CommitCase{"99.5", &kLongest, "99"},
        // Numbers far outside int, and texts that are not finite numbers.
        CommitCase{"1e300", &kLongest, "99"}, CommitCase{"-1e300", &kPause, "0"}, CommitCase{"nan", &kLongest, "10"},
        CommitCase{"12abc", &kLongest, "10"}, CommitCase{"-3", &kPause, "0"}));

struct StepCase
{
    const char *text;
    int step;
    const NumericRange *range;
    const char *expected;
};

void PrintTo(const StepCase &c, std::ostream *os) { *os << '"' << c.text << "\" " << c.step; }

class Step : public ::testing::TestWithParam<StepCase>
{};

TEST_P(Step, ArrowsMoveByOneAndStopAtTheLimits)
{
    const StepCase &c = GetParam();
    EXPECT_EQ(steppedText(QString::fromUtf8(c.text), c.step, *c.range), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(SettingsRules, Step,
                         ::testing::Values(StepCase{"0", -1, &kPause, "0"}, StepCase{"20", +1, &kPause, "20"},
                                           StepCase{"30", +1, &kFontSize, "30"}, StepCase{"16", -1, &kFontSize, "16"},
                                           StepCase{"20", +1, &kFontSize, "21"}, StepCase{"50", -1, &kLongest, "49"},
                                           StepCase{"2.5", +1, &kPause, "3"}, StepCase{"100", -1, &kFontSize, "30"},
                                           StepCase{"abc", +1, &kFontSize, "16"}));

TEST(SettingsRules, FontSizeFollowsTypingOnlyForWholeNumbersInRange)
{
    EXPECT_EQ(fontSizeWhileTyping(QStringLiteral("16")), 16);
    EXPECT_EQ(fontSizeWhileTyping(QStringLiteral("30")), 30);
    EXPECT_EQ(fontSizeWhileTyping(QStringLiteral(" 24 ")), 24);
    for (const char *text : {"2", "15", "31", "250", "20.5", "abc", ""})
        EXPECT_FALSE(fontSizeWhileTyping(QString::fromUtf8(text)).has_value()) << text;
}

TEST(SettingsRules, TheReaderTakesTheLeadingNumberOfABox)
{
    EXPECT_EQ(leadingNumber(QStringLiteral("12abc")), 12);
    EXPECT_EQ(leadingNumber(QStringLiteral(" 7 ")), 7);
    EXPECT_EQ(leadingNumber(QStringLiteral("-3")), -3);
    EXPECT_EQ(leadingNumber(QStringLiteral("abc")), 0);
    // A hand-edited run of digits is held at the ends of int, as the settings file holds it.
    EXPECT_EQ(leadingNumber(QString(10000, QLatin1Char('9'))), INT_MAX);
    EXPECT_EQ(leadingNumber(QLatin1Char('-') + QString(10000, QLatin1Char('9'))), INT_MIN);
}

TEST(SettingsRules, PositionPairChangesOnlyWhenTheEmptyOneIsChosen)
{
    PositionPair pair(true);
    EXPECT_FALSE(pair.choose(true));
    EXPECT_TRUE(pair.atTop());
    EXPECT_TRUE(pair.choose(false));
    EXPECT_FALSE(pair.atTop());
    EXPECT_FALSE(pair.choose(false));
    EXPECT_TRUE(pair.choose(true));
    EXPECT_TRUE(pair.atTop());
}

TEST(SettingsRules, PanelMeetsThePageAreaAndTheOptionsButton)
{
    const QRect page(0, 0, 600, 500);
    const QRect button(610, 400, 100, 30);
    const QPoint at = panelPosition(page, button, QSize(450, 310));
    EXPECT_EQ(at.x() + 450, page.x() + page.width());
    EXPECT_EQ(at.y() + 310, button.y() + button.height());
    // A reader smaller than the panel keeps the panel's top-left corner inside it.
    EXPECT_EQ(panelPosition(QRect(0, 0, 200, 100), QRect(210, 50, 50, 20), QSize(450, 310)), QPoint(0, 0));
}

} // namespace
