/*
 * Tests the INI settings layer: where the file lives, what reads give when a key or the whole file
 * is missing, how values are wrapped in question marks and stored in code page 936, how
 * hand-edited files are parsed, and how a write changes only its own line. The raw calls
 * ReadIniString and WriteIniString and the typed settings::read, readOnOff, readStrictlyOn and
 * write helpers are checked against the exact bytes on disk, which the fixture reads and replaces
 * directly. Each test starts from a fresh TestFolder, so no file exists until a test writes one.
 */
#include "TestFolder.h"
#include "content/CodePage936.h"
#include "content/SettingsKeys.h"
#include "content/mdlIniFile.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace mdlIniFile;
namespace settings = korvana::settings;

namespace {

// Each test gets its own TestFolder, and IniFilePath resolves inside it, so tests cannot see each
// other's files. The helpers bypass the INI code so that expectations can be made on exact bytes
// and line endings.
class SettingsFile : public ::testing::Test
{
protected:
    // A missing or unreadable file gives an empty array, so a later contains() check simply fails
    // instead of erroring.
    QByteArray fileBytes() const
    {
        QFile f(IniFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole file and cuts off any longer old content. A failed open is recorded as a
    // fatal failure and the write is skipped.
    void setFileBytes(const QByteArray &bytes) const
    {
        QFile f(IniFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    korvana::test::TestFolder folder;
};

} // namespace

TEST_F(SettingsFile, LivesBesideTheExecutable)
{
    // With no base name set, the file is KorvanaMain.ini in the folder. A base name that already
    // ends in .INI is used as given, with no second extension and no change of case.
    EXPECT_EQ(IniFilePath(), folder.file(QStringLiteral("KorvanaMain.ini")));
    korvana::setExecutableBaseName(QStringLiteral("Odd.INI"));
    EXPECT_EQ(IniFilePath(), folder.file(QStringLiteral("Odd.INI")));
}

TEST_F(SettingsFile, MissingFileGivesEveryDefault)
{
    using namespace settings;
    // Every key below is read with no file present, so each value is that key's own default.
    EXPECT_EQ(read(shuye::tishizihao), 20);
    EXPECT_EQ(read(shuye::zuichangmiao), 10);
    EXPECT_EQ(read(shuye::quandutingdun), 1);
    EXPECT_EQ(read(shuye::tiaoye), 2);
    EXPECT_EQ(read(shuye::yeshu), 2);
    EXPECT_EQ(read(shuye::donghua1), 0);
    EXPECT_EQ(read(shuye::donghua2), 1);
    EXPECT_TRUE(readOnOff(shuye::xianshitishi));
    EXPECT_TRUE(readOnOff(shuye::yingwentishi));
    EXPECT_TRUE(readOnOff(shuye::zhongwentishi));
    EXPECT_TRUE(readOnOff(shuye::yidaolangdu));
    EXPECT_TRUE(readOnOff(shuye::tuchuxianshi));
    EXPECT_FALSE(readOnOff(shuye::zhongwentishiweizhi));
    EXPECT_FALSE(readOnOff(shuye::quanduofanfu));
    // readStrictlyOn is also true here, because with no stored text it falls back to the default.
    EXPECT_TRUE(readStrictlyOn(shuye::tuichufangwen));
    EXPECT_FALSE(readOnOff(meiriyitie::zuixiaohua));
    EXPECT_EQ(read(shuye::zhuyewangzhi), QString()); // no address: nothing opens
    EXPECT_EQ(read(shuye::xiufuwangzhi), QString());
    // The default that is passed in goes through the same question-mark stripping as stored text,
    // so "d?ef" comes back as "def".
    EXPECT_EQ(ReadIniString(QStringLiteral("shuye"), QStringLiteral("nokey"), QStringLiteral("d?ef")),
              QStringLiteral("def"));
    // Reading alone does not create the file.
    EXPECT_FALSE(QFile::exists(IniFilePath()));
}

TEST_F(SettingsFile, QuestionMarksWrapSpacesAndAreNeverKept)
{
    struct Case
    {
        QString written, stored, readBack;
    };
    // Each case is written, checked on disk, then read back. A leading or trailing space makes the
    // whole value wrapped in '?' at both ends, so " lead" becomes "? lead?". A '?' inside a value
    // is dropped, so "wh?at" becomes "what". An already wrapped value is stored unchanged and read
    // back without its marks. An empty value reads back empty, not as the default "dflt".
    const Case cases[] = {
        {QStringLiteral(" a b "), QStringLiteral("? a b ?"), QStringLiteral(" a b ")},
        {QStringLiteral(" lead"), QStringLiteral("? lead?"), QStringLiteral(" lead")},
        {QStringLiteral("wh?at"), QStringLiteral("what"), QStringLiteral("what")},
        {QStringLiteral("? x ?"), QStringLiteral("? x ?"), QStringLiteral(" x ")},
        {QStringLiteral("选中"), QStringLiteral("选中"), QStringLiteral("选中")},
        {QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        // A zero return means the write failed, and the checks after it would then read stale
        // bytes.
        ASSERT_NE(WriteIniString(QStringLiteral("shuye"), QStringLiteral("k"), c.written), 0);
        // Each key is written as key=value ending in CRLF, with the value converted to code page
        // 936.
        EXPECT_TRUE(fileBytes().contains("k=" + korvana::cp936::encode(c.stored) + "\r\n")) << c.written.toStdString();
        EXPECT_EQ(ReadIniString(QStringLiteral("shuye"), QStringLiteral("k"), QStringLiteral("dflt")), c.readBack)
            << c.written.toStdString();
    }
    // On disk the option texts are code page 936.
    WriteIniString(QStringLiteral("shuye"), QStringLiteral("k"), QStringLiteral("选中"));
    // This checks the exact bytes, independent of the encoder used in the loop above.
    EXPECT_TRUE(fileBytes().contains("k=\xD1\xA1\xD6\xD0\r\n"));
}

TEST_F(SettingsFile, HandEditedFilesReadLikeTheProfileFunctions)
{
    // The file mixes a comment line, a padded mixed-case section header, an LF-only line, a
    // duplicate key and a second [shuye] section.
    setFileBytes("; a comment line\r\n"
                 "  [ ShuYe ]  \r\n"
                 "  TISHIZIHAO =  26  \r\n"
                 "xianshitishi=yes\n"
                 "tuichufangwen=yes\r\n"
                 "zhongwentishiweizhi=yes\r\n"
                 "zuichangmiao=abc\r\n"
                 "quandutingdun=\r\n"
                 "tiaoye=12abc\r\n"
                 "yeshu=-7\r\n"
                 "quoted=\"  spaced  \"\r\n"
                 "tishizihao=99\r\n"
                 "[shuye]\r\n"
                 "donghua1=1\r\n"
                 "[danci]\r\n"
                 "lijuyingwen=没选\r\n");
    // The Chinese value above was written as UTF-8 by this test; store it as the program would.
    setFileBytes(fileBytes().replace("没选", "\xC3\xBB\xD1\xA1"));

    using namespace settings;
    EXPECT_EQ(read(shuye::tishizihao), 26);          // case, blanks, first of duplicates
    EXPECT_TRUE(readOnOff(shuye::xianshitishi));     // "yes" reads as the default, on
    EXPECT_FALSE(readStrictlyOn(shuye::tuichufangwen)); // but is not "选中" at exit
    EXPECT_TRUE(readOnOff(shuye::zhongwentishiweizhi)); // any text but "没选" ticks, default off or not
    EXPECT_EQ(read(shuye::zuichangmiao), 0);         // no digits
    // settings::read treats an empty value as absent and gives the default, while ReadIniString
    // returns the empty text.
    EXPECT_EQ(read(shuye::quandutingdun), 1);        // empty value: default
    // Leading digits are read up to the first non-digit, so "12abc" gives 12; a minus sign is
    // kept.
    EXPECT_EQ(read(shuye::tiaoye), 12);
    EXPECT_EQ(read(shuye::yeshu), -7);
    EXPECT_EQ(read(shuye::donghua1), 0);             // second [shuye] section is not read
    EXPECT_FALSE(readOnOff(danci::lijuyingwen));
    // Surrounding double quotes are removed and the spaces inside them are kept.
    EXPECT_EQ(ReadIniString(QStringLiteral("shuye"), QStringLiteral("quoted"), {}), QStringLiteral("  spaced  "));
}

TEST_F(SettingsFile, WritesKeepEveryOtherLine)
{
    // This "before" text ends without a line break and mixes LF and CRLF lines, so the expected
    // output shows exactly which bytes the writes leave untouched.
    const QByteArray before = "[danci]\r\n"
                              "lijuyingwen=\xC3\xBB\xD1\xA1\r\n"
                              "odd line without equals\r\n"
                              "\r\n"
                              "[shuye]\r\n"
                              "tiaoye=5\r\n"
                              "yeshu=3\n"
                              "\r\n"
                              "[meiriyitie]\r\n"
                              "dangqian=4";
    setFileBytes(before);
    settings::write(settings::shuye::yeshu, 17);           // replace in place
    settings::write(settings::shuye::tishizihao, 24);      // new key at the end of its section
    settings::write(settings::shuye::tiaoye, 5);          // same value again
    settings::writeOnOff(settings::paixu::queren, false);  // new section at the end
    // Only yeshu's value changes in place, and its line keeps its LF ending. The new key goes
    // after the section's last key, before the blank line. A CRLF is added to the unterminated
    // last line before the new [paixu] section starts.
    EXPECT_EQ(fileBytes(), QByteArray("[danci]\r\n"
                                      "lijuyingwen=\xC3\xBB\xD1\xA1\r\n"
                                      "odd line without equals\r\n"
                                      "\r\n"
                                      "[shuye]\r\n"
                                      "tiaoye=5\r\n"
                                      "yeshu=17\n"
                                      "tishizihao=24\r\n"
                                      "\r\n"
                                      "[meiriyitie]\r\n"
                                      "dangqian=4\r\n"
                                      "[paixu]\r\n"
                                      "queren=\xC3\xBB\xD1\xA1\r\n"));
    EXPECT_EQ(settings::read(settings::shuye::yeshu), 17);
    // writeOnOff(false) stores the same bytes that readOnOff reads as off.
    EXPECT_FALSE(settings::readOnOff(settings::paixu::queren));
}

TEST_F(SettingsFile, FirstWriteCreatesTheFileAndLineBreaksCannotAddKeys)
{
    // The CR and the LF inside the value each become one space, giving "8  yeshu=99" on a single
    // line. The first write also creates the file and its section header.
    ASSERT_NE(WriteIniString(QStringLiteral("shuye"), QStringLiteral("tiaoye"), QStringLiteral("8\r\nyeshu=99")), 0);
    EXPECT_EQ(fileBytes(), QByteArray("[shuye]\r\ntiaoye=8  yeshu=99\r\n"));
    // yeshu never became a key of its own, so it reads its default of 2.
    EXPECT_EQ(settings::read(settings::shuye::yeshu), 2);
}

TEST_F(SettingsFile, LongValuesAreCutToTheBuffer)
{
    WriteIniString(QStringLiteral("shuye"), QStringLiteral("long"), QString(3000, QLatin1Char('a')));
    // 3000 single-byte characters read back as 1999 characters.
    EXPECT_EQ(ReadIniString(QStringLiteral("shuye"), QStringLiteral("long"), {}).size(), 1999);
    // A double-byte character is never cut in half.
    WriteIniString(QStringLiteral("shuye"), QStringLiteral("long"), QStringLiteral("a") + QString(1500, QChar(0x5B66)));
    const QString cut = ReadIniString(QStringLiteral("shuye"), QStringLiteral("long"), {});
    // "a" plus 1500 two-byte characters is 3001 bytes. The read keeps 1 + 999×2 = 1999 bytes.
    EXPECT_EQ(cut, QStringLiteral("a") + QString(999, QChar(0x5B66)));
}
