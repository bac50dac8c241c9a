/*
 * Checks the study diary. WriteStudyRecord adds one hex-enciphered line for each record to a file
 * named after the study day. ReadDayRecords turns that file back into numbered plain lines and
 * flags each line that does not decipher or check out. The Diary fixture installs a fake clock and
 * then fixes the study day from it, so file names and time stamps follow the clock that the test
 * sets and advances. bytesOf and setBytes let a test change the file's raw bytes between writing
 * and reading.
 */
#include "TestFolder.h"
#include "content/CodePage936.h"
#include "content/mdlDesA.h"
#include "records/StudyRecords.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace mdlFileBinText;

namespace {

class Diary : public ::testing::Test
{
protected:
    // The clock is installed before FixStudyDay, so the day becomes 2024-03-15 and not the real
    // date. The day is fixed once here, so later moves of the clock past midnight leave it alone.
    Diary()
    {
        korvana::setClock(&clock);
        FixStudyDay();
    }
    // Passes a null clock so that nothing uses this fixture's clock after the fixture is gone.
    ~Diary() override { korvana::setClock(nullptr); }

    // Path of a day file in the records subfolder. The default is the day the fixture's clock
    // starts on.
    QString dayFile(const QString &name = QStringLiteral("2024_03_15.txt")) const
    {
        return folder.file(QStringLiteral("xuexijilu/") + name);
    }
    // An empty array when the file cannot be opened, so a missing file compares as empty.
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // ASSERT_TRUE in a void helper only returns from the helper, so the calling test goes on after
    // a failed open.
    static void setBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Writes three records a second apart.
    void writeThree()
    {
        // Each record is written before the clock moves, so the stamps are 08:15:30, 08:15:31 and
        // 08:15:32, as the other tests expect.
        for (const char *t : {"one", "two", "three"}) {
            WriteStudyRecord(QString::fromUtf8(t));
            clock.advanceMs(1000);
        }
    }

    korvana::test::TestFolder folder;
    // Gives the first record's stamp 08:15:30 and the day file's name 2024_03_15.txt.
    korvana::FakeClock clock{QDateTime(QDate(2024, 3, 15), QTime(8, 15, 30))};
};

} // namespace

TEST(RecordChecksum, SumsSignedCodePageCodes)
{
    // The checksum is the decimal sum of the code-page-936 codes, for example 97 + 98 + 99 = 294
    // for "abc".
    EXPECT_EQ(RecordChecksum(QStringLiteral("abc")), QStringLiteral("294"));
    EXPECT_EQ(RecordChecksum(QStringLiteral("啊")), QStringLiteral("-20319")); // 0xB0A1 as signed 16-bit
    // '€' counts 128 here, so the sum is 97 - 20319 + 128 = -20094.
    EXPECT_EQ(RecordChecksum(QStringLiteral("a啊€")), QString::number(97 - 20319 + 128));
    EXPECT_EQ(RecordChecksum(QString()), QStringLiteral("0"));
}

TEST_F(Diary, FirstRecordOfADayCreatesFolderInformationFileAndDayFile)
{
    // A long record, which must come back whole across several 32-digit groups of the line.
    const QString text = QString(82, QLatin1Char('*')) + QStringLiteral("开始学习");
    WriteStudyRecord(text);

    // The first write also creates the folder's information file, encoded in code page 936.
    EXPECT_EQ(bytesOf(folder.file(QStringLiteral("xuexijilu/!学习记录文件夹.txt"))),
              korvana::cp936::encode(QStringLiteral("方便家长查看学习记录，每天一个文件。")));
    const QByteArray file = bytesOf(dayFile());
    ASSERT_TRUE(file.endsWith("\r\n"));
    const QByteArray line = file.chopped(2);
    EXPECT_EQ(file.count('\n'), 1);
    // One CRLF-ended line of upper-case hex, a whole number of 32-digit groups long.
    EXPECT_EQ(line.size() % 32, 0);
    EXPECT_EQ(line, line.toUpper());
    EXPECT_FALSE(QByteArray::fromHex(line).toHex().isEmpty());

    // Independently: decipher the line under the day key and check the plain record.
    const QString dayKey = mdlDesA::CipherHex(1, mdlDesA::TextToHex(QStringLiteral("2024_03_15")),
                                              mdlDesA::TextToHex(QStringLiteral("2024_03_15")), 0);
    const QString plain = mdlDesA::HexToText(mdlDesA::CipherHex(0, dayKey, QString::fromLatin1(line), 0));
    const QString head = QStringLiteral("◆08:15:30 ") + text;
    // The plain record is the diamond, the time, a space and the text, then "[]" and the checksum
    // of everything before the "[]".
    EXPECT_EQ(plain, head + QStringLiteral("[]") + RecordChecksum(head));

    // When read back, the "[]" and the checksum are dropped, and each line is numbered from 0,
    // right-aligned in five places and followed by a space.
    EXPECT_EQ(ReadDayRecords(QStringLiteral("2024_03_15.txt")), QStringLiteral("    0 ") + head + QStringLiteral("\r\n"));
}

TEST_F(Diary, RecordsAfterMidnightStayInTheStartDay)
{
    clock.set(QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59)));
    WriteStudyRecord(QStringLiteral("late"));
    clock.advanceMs(2000);
    // This record is stamped 00:00:01 of the next calendar day but still goes into the start day's
    // file.
    WriteStudyRecord(QStringLiteral("later"));
    EXPECT_EQ(ReadDayRecords(QStringLiteral("2024_03_15.txt")),
              QStringLiteral("    0 ◆23:59:59 late\r\n    1 ◆00:00:01 later\r\n"));
    EXPECT_FALSE(QFile::exists(dayFile(QStringLiteral("2024_03_16.txt"))));
}

TEST_F(Diary, AnyChangedDigitFlagsOnlyThatLine)
{
    writeThree();
    const QByteArray original = bytesOf(dayFile());
    const qsizetype secondLine = original.indexOf("\r\n") + 2;
    const qsizetype lineLength = original.indexOf("\r\n", secondLine) - secondLine;
    // The offsets cover the line's first digit, one inside, the middle and the last digit. Each
    // change must flag only the second line.
    for (const qsizetype offset : {qsizetype(0), qsizetype(7), lineLength / 2, lineLength - 1}) {
        QByteArray changed = original;
        char &digit = changed[secondLine + offset];
        // Swapping '0' and '1' keeps the byte a hex digit and keeps the line's length.
        digit = digit == '0' ? '1' : '0';
        setBytes(dayFile(), changed);
        EXPECT_EQ(ReadDayRecords(QStringLiteral("2024_03_15.txt")),
                  QStringLiteral("    0 ◆08:15:30 one\r\n"
                                 "    1 出错：这里有一条记录被人为更改过！\r\n"
                                 "    2 ◆08:15:32 three\r\n"))
            << "digit " << offset;
    }
}

TEST_F(Diary, BrokenLinesAreFlaggedAndEmptyLinesKeepTheirNumber)
{
    WriteStudyRecord(QStringLiteral("a [] inside"));
    QByteArray file = bytesOf(dayFile());
    file += "ABC\r\n\r\nnot hex at all!!\r\n" + file;
    setBytes(dayFile(), file);
    // Every non-empty line is flagged. The empty line prints nothing but still uses number 2.
    EXPECT_EQ(ReadDayRecords(QStringLiteral("2024_03_15.txt")),
              QStringLiteral("    0 出错：这里有一条记录被人为更改过！\r\n"
                             "    1 出错：这里有一条记录被人为更改过！\r\n"
                             "    3 出错：这里有一条记录被人为更改过！\r\n"
                             "    4 出错：这里有一条记录被人为更改过！\r\n"));
}

TEST_F(Diary, DeletedLinesAreNotNoticedAndRenamedFilesFailEveryLine)
{
    writeThree();
    QByteArray file = bytesOf(dayFile());
    // Removes the first line whole. The remaining lines are renumbered from 0 and still read.
    file.remove(0, file.indexOf("\r\n") + 2);
    setBytes(dayFile(), file);
    EXPECT_EQ(ReadDayRecords(QStringLiteral("2024_03_15.txt")),
              QStringLiteral("    0 ◆08:15:31 two\r\n    1 ◆08:15:32 three\r\n"));

    // A copy under another day's name is read with that day's key, so every line fails.
    QFile::copy(dayFile(), dayFile(QStringLiteral("2024_03_14.txt")));
    EXPECT_EQ(ReadDayRecords(QStringLiteral("2024_03_14.txt")),
              QStringLiteral("    0 出错：这里有一条记录被人为更改过！\r\n"
                             "    1 出错：这里有一条记录被人为更改过！\r\n"));
}

TEST_F(Diary, FallsBackBesideTheExecutableWhenTheFolderCannotBeWritten)
{
    // A plain file with the folder's name stops the folder from being made. The record then goes
    // into the test folder itself, and ReadDayRecords finds it there.
    setBytes(folder.file(QStringLiteral("xuexijilu")), "a file where the folder should be");
    WriteStudyRecord(QStringLiteral("kept anyway"));
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("2024_03_15.txt"))));
    EXPECT_EQ(ReadDayRecords(QStringLiteral("2024_03_15.txt")), QStringLiteral("    0 ◆08:15:30 kept anyway\r\n"));
}

TEST_F(Diary, MissingAndEmptyDays)
{
    // A missing day gives the 没有记录 text, while an existing empty file gives an empty string.
    EXPECT_EQ(ReadDayRecords(QStringLiteral("2020_01_01.txt")), QStringLiteral("没有记录"));
    QDir().mkpath(folder.file(QStringLiteral("xuexijilu")));
    setBytes(dayFile(QStringLiteral("2020_01_02.txt")), "");
    EXPECT_EQ(ReadDayRecords(QStringLiteral("2020_01_02.txt")), QString());
}
