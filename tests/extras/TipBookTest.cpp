// The daily tips without a window: lines into displayed texts, the tip file's encodings
// and damage, and the number of the tip shown.

#include "content/CodePage936.h"
#include "extras/TipBook.h"

#include <gtest/gtest.h>

using namespace korvana::tips;

namespace {

struct TextCase
{
    const char *line;
    const char *shown;
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.line; }

class DisplayText : public ::testing::TestWithParam<TextCase>
{};

TEST_P(DisplayText, ColonMakesAHeadingOtherwiseTheLineIsIndented)
{
    EXPECT_EQ(displayText(QString::fromUtf8(GetParam().line)), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Tips, DisplayText,
    ::testing::Values(TextCase{"每天坚持：每天读十分钟。", "每天坚持：\n\n　　每天读十分钟。"},
                      TextCase{"听力练习能帮助你。", "　　听力练习能帮助你。"},
                      TextCase{"甲：乙：丙", "甲：\n\n　　乙：\n\n　　丙"},
                      // An ASCII colon is no heading mark.
                      TextCase{"Tip: read aloud", "　　Tip: read aloud"},
                      // Control characters from a damaged file are dropped.
                      TextCase{"a\x01\x1b[0mb\tc", "　　a[0mbc"}));

TEST(Tips, AnOverlongLineIsCutWithAnEllipsis)
{
    const QString shown = displayText(QString(100000, QChar(0x597D)));
    EXPECT_EQ(shown.size(), 2 + kMaxShownChars + 1);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("好…")));
}

TEST(Tips, EveryNonEmptyLineIsATipInFileOrder)
{
    const QByteArray bytes = korvana::cp936::encode(u"第一条\r\n\r\n第二条：正文\n\n   \n第三条");
    const TipBook book(bytes);
    ASSERT_EQ(book.count(), 4); // a line of spaces is not empty
    EXPECT_FALSE(book.isUtf8());
    EXPECT_EQ(book.tip(1), QStringLiteral("　　第一条"));
    EXPECT_EQ(book.tip(2), QStringLiteral("第二条：\n\n　　正文"));
    EXPECT_EQ(book.tip(4), QStringLiteral("　　第三条"));
    EXPECT_TRUE(book.tip(0).isEmpty());
    EXPECT_TRUE(book.tip(5).isEmpty());
    EXPECT_EQ(TipBook(QByteArray("\n\r\n\n")).count(), 0);
}

TEST(Tips, AUtf8FileIsReadAsUtf8)
{
    const QByteArray utf8 = QStringLiteral("每天坚持：读英语\n听力").toUtf8();
    for (const QByteArray &bytes : {utf8, QByteArray("\xEF\xBB\xBF") + utf8}) {
        const TipBook book(bytes);
        EXPECT_TRUE(book.isUtf8());
        ASSERT_EQ(book.count(), 2);
        EXPECT_EQ(book.tip(1), QStringLiteral("每天坚持：\n\n　　读英语"));
    }
    // Ill-formed UTF-8 is taken as code page 936: a character cut off at the end, an
    // overlong form, a surrogate, a code beyond U+10FFFF, and plain ASCII (either reads alike).
    for (const QByteArray &bytes : {utf8.chopped(1), QByteArray("a\xC0\x80"), QByteArray("\xED\xA0\x80"),
                                    QByteArray("\xF4\x90\x80\x80"), QByteArray("plain")})
        EXPECT_FALSE(TipBook(bytes).isUtf8()) << bytes.toHex().toStdString();
    EXPECT_TRUE(TipBook(QByteArray("\xF0\x9F\x98\x80")).isUtf8());
}

TEST(Tips, BinaryBytesGiveTipsOfText)
{
    QByteArray bytes;
    for (int round = 0; round < 40; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(static_cast<char>((b * 37 + round) & 0xFF));
    const TipBook book(bytes);
    ASSERT_GT(book.count(), 0);
    for (qsizetype n = 1; n <= book.count(); ++n) {
        const QString tip = book.tip(n);
        EXPECT_TRUE(tip.startsWith(QStringLiteral("　　")) || tip.contains(QStringLiteral("：")));
        for (const QChar c : tip)
            EXPECT_TRUE(c == QLatin1Char('\n') || c.category() != QChar::Other_Control) << n;
    }
}

TEST(Tips, SequenceStepsAndWraps)
{
    TipSequence fresh(3, 0);
    fresh.next();
    EXPECT_EQ(fresh.current(), 1);

    TipSequence afterLast(3, 3);
    afterLast.next();
    EXPECT_EQ(afterLast.current(), 1);
    afterLast.previous();
    EXPECT_EQ(afterLast.current(), 3);
    afterLast.previous();
    EXPECT_EQ(afterLast.current(), 2);

    // Stored numbers beyond the tips, or below zero, start again from the first.
    for (qsizetype stored : {7, -5}) {
        TipSequence s(3, stored);
        s.next();
        EXPECT_EQ(s.current(), 1) << stored;
    }
}

} // namespace
