/*
 * Checks the korvana::cp936 encoder and decoder on ASCII, double-byte characters and the single
 * byte used for the euro sign. Characters the code page lacks are encoded as '?', one per UTF-16
 * unit, and bytes it cannot decode become U+FFFD.
 */
#include "content/CodePage936.h"

#include <gtest/gtest.h>

using namespace korvana;

TEST(CodePage936, EncodesSingleAndDoubleByteCharacters)
{
    EXPECT_EQ(cp936::encode(u"abc"), QByteArray("abc"));
    EXPECT_EQ(cp936::encode(u"啊"), QByteArray("\xB0\xA1"));
    EXPECT_EQ(cp936::encode(u"€"), QByteArray("\x80"));
    EXPECT_EQ(cp936::encode(u"学习a"), QByteArray("\xD1\xA7\xCF\xB0" "a"));
}

TEST(CodePage936, UnrepresentableCharactersBecomeQuestionMarks)
{
    // The emoji is a surrogate pair of two UTF-16 units, so it becomes two question marks.
    EXPECT_EQ(cp936::encode(u"a😀b"), QByteArray("a??b"));
    EXPECT_EQ(cp936::encode(u"ä"), QByteArray("?"));
}

TEST(CodePage936, DecodesAndReplacesInvalidBytes)
{
    EXPECT_EQ(cp936::decode("\x7E\x80"), QStringLiteral("~€"));
    EXPECT_EQ(cp936::decode("\xB0\xA1"), QStringLiteral("啊"));
    // A zero byte decodes to a NUL character instead of ending the text.
    EXPECT_EQ(cp936::decode(QByteArray("a\0b", 3)), QString::fromUtf16(u"a\0b", 3));
    // A lone lead byte at the end, and 0xFF which the code page lacks.
    EXPECT_EQ(cp936::decode("a\xB0"), QStringLiteral("a\uFFFD"));
    EXPECT_EQ(cp936::decode("\xFF" "b"), QStringLiteral("\uFFFD" "b"));
}
