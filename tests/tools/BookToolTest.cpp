// korvana-book run as a separate process, as book makers and parents run it.
#include "BuiltPath.h"
#include "ToolRun.h"
#include "TestFolder.h"
#include "content/mdlDesA.h"
#include "records/StudyRecords.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using korvana::test::ToolRun;

// Each call starts the built tool as its own process, so only the arguments and the files they
// name reach it; 60000 is the limit handed to runTool.
ToolRun book(const QStringList &args)
{
    return korvana::test::runTool(korvana::test::builtPath(KORVANA_BOOK_EXE), args, 60000);
}

// Byte i is (7i + i/251) mod 256. For example, byte 1 is 7 and byte 251 is (1757 + 1) mod 256 =
// 222. Enciphered and untouched stretches therefore show up in byte comparisons.
QByteArray pattern(qint64 n)
{
    QByteArray b(n, '\0');
    for (qint64 i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return b;
}

class BookTool : public ::testing::Test
{
protected:
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // On failure, ASSERT_TRUE inside this void helper only leaves the helper. The calling test
    // goes on and fails later on the missing or wrong file.
    void write(const char *name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing or unreadable file reads as an empty array, so comparisons fail rather than stop
    // the test.
    QByteArray read(const char *name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(BookTool, ProtectAndUnprotectRoundTripAndReplaceOut)
{
    const QByteArray plain = pattern(400'000);
    write("plain", plain);
    write("sealed", "old content that must not survive");
    ASSERT_EQ(book({QStringLiteral("protect"), QStringLiteral("--content"), path("plain"), path("sealed")}).exitCode, 0);
    const QByteArray sealed = read("sealed");
    // The old output was shorter than the plain file, so an equal size shows it was replaced, not
    // kept or appended to.
    EXPECT_EQ(sealed.size(), plain.size());
    // Only the start of the output changes: the first 160,000 bytes differ from the plain file,
    // and the 79,999 after them match it byte for byte.
    EXPECT_NE(sealed.left(160'000), plain.left(160'000));
    EXPECT_EQ(sealed.mid(160'000, 79'999), plain.mid(160'000, 79'999));
    // The program deciphers with its content key: the same result as the tool's.
    mdlDesA::CipherFile(path("sealed"), mdlDesA::TextToHex(mdlDesA::ContentKeyText()), 0, 1, path("viaProgram"));
    EXPECT_TRUE(read("viaProgram") == plain);

    ASSERT_EQ(book({QStringLiteral("unprotect"), QStringLiteral("--content"), path("sealed"), path("back")}).exitCode, 0);
    EXPECT_TRUE(read("back") == plain);
    // A successful run leaves no out.part file beside its output.
    EXPECT_FALSE(QFile::exists(path("back") + QStringLiteral(".part")));
}

TEST_F(BookTool, AnimationKeyUsesFactorThreeAndKeyHexTakesAFactor)
{
    write("movie", pattern(1'000'000));
    ASSERT_EQ(book({QStringLiteral("protect"), QStringLiteral("--animation"), path("movie"), path("a")}).exitCode, 0);
    ASSERT_EQ(book({QStringLiteral("protect"), QStringLiteral("--key-hex"), mdlDesA::AnimationKeyHex(),
                    QStringLiteral("--factor"), QStringLiteral("3"), path("movie"), path("b")})
                  .exitCode,
              0);
    // Output a from --animation must equal output b from the animation key given in hexadecimal
    // with factor 3.
    EXPECT_EQ(read("a"), read("b"));
    ASSERT_EQ(book({QStringLiteral("protect"), QStringLiteral("--key-hex"), mdlDesA::AnimationKeyHex(), path("movie"),
                    path("c")})
                  .exitCode,
              0);
    EXPECT_NE(read("a"), read("c")); // factor 1 by default
}

TEST_F(BookTool, RefusesAFileWhoseLastChunkIsExactlyTwoRegions)
{
    write("content", pattern(320'000));
    // The movie is 960,000 bytes, three times the content file, so with the animation factor of
    // three it hits the same refusal.
    write("movie", pattern(960'000));
    const ToolRun r = book({QStringLiteral("protect"), QStringLiteral("--content"), path("content"), path("out")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("exactly two regions"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("out")));
    EXPECT_EQ(book({QStringLiteral("protect"), QStringLiteral("--animation"), path("movie"), path("out")}).exitCode, 1);
    // Deciphering such a file is still allowed.
    EXPECT_EQ(book({QStringLiteral("unprotect"), QStringLiteral("--content"), path("content"), path("out")}).exitCode, 0);
}

TEST_F(BookTool, BadCommandLinesAreRefusedWithAReason)
{
    write("plain", "x");
    const QString in = path("plain");
    const QString out = path("out");
    // Exit code 2 is expected for command lines the tool will not accept. Exit code 1 is for ones
    // it accepts but cannot carry out: a missing input, the input named as output, or a missing
    // diary file.
    struct Case
    {
        QStringList args;
        int exitCode;
    };
    // ABC is an odd number of hex digits and XY are not hex digits; both are refused as usage
    // errors, as is a zero factor.
    const Case cases[] = {
        {{}, 2},
        {{QStringLiteral("bogus")}, 2},
        {{QStringLiteral("protect"), in, out}, 2},
        {{QStringLiteral("protect"), QStringLiteral("--content"), QStringLiteral("--animation"), in, out}, 2},
        {{QStringLiteral("protect"), QStringLiteral("--key-hex"), QStringLiteral("ABC"), in, out}, 2},
        {{QStringLiteral("protect"), QStringLiteral("--key-hex"), QStringLiteral("XY"), in, out}, 2},
        {{QStringLiteral("protect"), QStringLiteral("--content"), QStringLiteral("--factor"), QStringLiteral("0"), in, out}, 2},
        {{QStringLiteral("protect"), QStringLiteral("--content"), in}, 2},
        {{QStringLiteral("protect"), QStringLiteral("--content"), path("missing"), out}, 1},
        {{QStringLiteral("unprotect"), QStringLiteral("--content"), in, in}, 1},
        {{QStringLiteral("diary")}, 2},
        {{QStringLiteral("diary"), path("2024_01_01.txt")}, 1},
    };
    for (const Case &c : cases) {
        const ToolRun r = book(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(QLatin1Char(' ')).toStdString();
        // Every refusal, whatever its code, must explain itself on the error stream.
        EXPECT_FALSE(r.err.isEmpty()) << c.args.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(book({QStringLiteral("protect"), QStringLiteral("--help")}).exitCode, 0);
    // The unprotect case named this file as both input and output; it must still hold its single
    // byte.
    EXPECT_EQ(read("plain"), QByteArray("x"));
}

TEST(BookToolDiary, PrintsTheDayWithChangedLinesFlagged)
{
    korvana::test::TestFolder folder;
    // A fixed clock gives the records a known day and time, which fixes the file name
    // 2024_03_15.txt and the 08:15:30 in the expected output.
    korvana::FakeClock clock(QDateTime(QDate(2024, 3, 15), QTime(8, 15, 30)));
    korvana::setClock(&clock);
    mdlFileBinText::FixStudyDay();
    mdlFileBinText::WriteStudyRecord(QStringLiteral("开始学习"));
    mdlFileBinText::WriteStudyRecord(QStringLiteral("second"));
    // The clock is reset at once so later code in this process reads the real time; the tool, a
    // separate process, never saw the fake one.
    korvana::setClock(nullptr);

    const QString file = folder.file(QStringLiteral("xuexijilu/2024_03_15.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(3);
    const char digit = f.peek(1).at(0);
    f.write(digit == 'A' ? "B" : "A");
    f.close();

    const ToolRun r = book({QStringLiteral("diary"), file});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("    0 出错：这里有一条记录被人为更改过！\n    1 ◆08:15:30 second\n"));
}
