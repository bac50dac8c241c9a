// The generated demo book: it loads as the program loads it and shows every feature of a book.
#include "BuiltPath.h"
#include "content/CodePage936.h"
#include "content/mdlDataBase.h"
#include "content/mdlDesA.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QtEndian>

#include <gtest/gtest.h>

using korvana::RecordSet;
using namespace mdlDataBase;

namespace {

// The demo folder made by the build; every test here reads that same output rather than files of
// its own.
const QDir kDemo(korvana::test::builtPath(KORVANA_DEMO_DIR));

class DemoBook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadOptions options;
        options.correctionsFile = QString();
        // A failed load stops SetUp, and gtest then skips the test body.
        ASSERT_TRUE(LoadContentFile(kDemo.filePath("dist/korvana.dat"), options));
    }
    // The record sets come from shared accessors, so the book is reset after each test and the
    // next SetUp loads it again.
    void TearDown() override { resetBook(); }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(DemoBook, HasEveryKindOfPageAndItem)
{
    RecordSet &pages = rsShuYe();
    RecordSet &items = rsShuYeXiangMu();
    QSet<int> printed;
    QMap<QString, int> pagesPerTrack;
    bool spread = false, ownAudio = false, silentPage = false;
    QSize designSize;
    for (pages.moveFirst(); !pages.eof(); pages.moveNext()) {
        // A page record covers printed numbers first to last; one whose last number is greater
        // than its first is a double page.
        const int first = pages.value("起始页数").toInt(), last = pages.value("结束页数").toInt();
        for (int n = first; n <= last; ++n)
            printed.insert(n);
        spread = spread || last > first;
        const QImage picture = QImage::fromData(pages.value("书页图").toByteArray());
        EXPECT_FALSE(picture.isNull());
        // The reader fits every page to the first one's size: all pages share it.
        if (pages.absolutePosition() == 1)
            designSize = picture.size();
        EXPECT_EQ(picture.size(), designSize) << pages.value("书页号").toString().toStdString();
        // The page's coordinate span is fifteen units per pixel of its picture: a 60-pixel-wide
        // picture needs 坐标宽 - 坐标左 = 900.
        EXPECT_EQ(picture.width() * 15, pages.value("坐标宽").toInt() - pages.value("坐标左").toInt());
        const QString track = pages.value("单元音频号").toString();
        if (!track.isEmpty())
            ++pagesPerTrack[track];
        // A page with no unit track either carries its own audio or has none; the demo needs at
        // least one of each.
        ownAudio = ownAudio || (track.isEmpty() && !pages.isNull("音频"));
        silentPage = silentPage || (track.isEmpty() && pages.isNull("音频"));
    }
    EXPECT_TRUE(spread) << "a double page";
    EXPECT_TRUE(printed.contains(0)) << "the contents page carries page number 0";
    EXPECT_TRUE(ownAudio) << "a page with its own audio";
    EXPECT_TRUE(silentPage) << "a page without audio (the contents)";
    EXPECT_GE(pagesPerTrack.value("U1"), 2) << "pages sharing a unit track";

    int jumps = 0, words = 0, songs = 0, listening = 0, noChinese = 0;
    QMap<int, QList<std::pair<float, float>>> groups;
    for (items.moveFirst(); !items.eof(); items.moveNext()) {
        const QString action = items.value("点击执行").toString();
        if (action == "跳转书页") {
            ++jumps;
            // Jump targets must be printed page numbers, so the page loop above must run first to
            // fill printed.
            EXPECT_TRUE(printed.contains(items.value("跳转页数").toInt()));
        } else {
            // Every other item plays a stretch of audio, which must not be empty or reversed.
            EXPECT_LT(items.value("音频起点").toFloat(), items.value("音频终点").toFloat());
        }
        if (items.value("项目类别").toString() == "单词") {
            ++words;
            EXPECT_FALSE(items.value("所属单元").toString().isEmpty());
            EXPECT_FALSE(items.value("所属课文").toString().isEmpty());
        }
        // The comparisons add as 0 or 1, so these are counts.
        songs += items.value("听力考核").toString() == "歌曲";
        listening += items.value("听力考核").toString() == "可以选择";
        noChinese += items.isNull("中文描述");
        // Items sharing a nonzero 关联序号 form one group. Each group is expected to hold exactly two
        // lines with the same start and end.
        if (items.value("关联序号").toInt() != 0)
            groups[items.value("关联序号").toInt()] << std::pair(items.value("音频起点").toFloat(),
                                                                 items.value("音频终点").toFloat());
    }
    EXPECT_GE(jumps, 3);
    EXPECT_GE(words, 6);
    EXPECT_EQ(songs, 1);
    EXPECT_GE(listening, 10);
    EXPECT_GE(noChinese, 3);
    EXPECT_GE(groups.size(), 3);
    for (const auto &members : groups) {
        ASSERT_EQ(members.size(), 2) << "a sentence over two lines";
        EXPECT_EQ(members[0], members[1]) << "both lines share the sentence's stretch";
    }
}

TEST_F(DemoBook, StretchesLieOnSilenceInTheirTrack)
{
    // The track as it was made, before MP3 encoding: 22,050 samples a second, 16-bit mono.
    const QByteArray wav = readAll(kDemo.filePath("stage/U1.wav"));
    ASSERT_GT(wav.size(), 44);
    // The lambda skips the 44-byte header and reads little-endian 16-bit samples: sample 0 sits at
    // bytes 44–45, and a 44,144-byte file holds 22,050 samples, one second.
    const auto sample = [&](qint64 i) { return qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i); };
    const qint64 count = (wav.size() - 44) / 2;

    // The filter is set on a clone, leaving the shared item set unfiltered for the loops that
    // follow.
    RecordSet items = rsShuYeXiangMu().clone();
    ASSERT_TRUE(items.setFilter("点击执行='播放录音'"));
    int checked = 0;
    RecordSet &pages = rsShuYe();
    for (items.moveFirst(); !items.eof(); items.moveNext()) {
        // Each lookup begins from the first page, whichever page the previous item found.
        pages.moveFirst();
        ASSERT_TRUE(pages.find("书页号='" + items.value("书页号").toString() + "'"));
        if (pages.value("单元音频号").toString() != "U1")
            continue;
        // Seconds become sample indexes: 1.75 s is 38,587.5, which qRound64 makes 38,588.
        const qint64 start = qRound64(items.value("音频起点").toFloat() * 22050.0);
        const qint64 end = qRound64(items.value("音频终点").toFloat() * 22050.0);
        // An end equal to count passes, since the loop after the stretch stops at count; the loop
        // before it starts no lower than 0.
        ASSERT_LE(end, count);
        // Silence just before the start and just after the end; speech in between.
        for (qint64 i = std::max<qint64>(0, start - 200); i < start; ++i)
            ASSERT_EQ(sample(i), 0) << "before item " << items.value("ID").toInt();
        for (qint64 i = end; i < std::min(count, end + 200); ++i)
            ASSERT_EQ(sample(i), 0) << "after item " << items.value("ID").toInt();
        // A stretch of only zero samples fails, so each one must hold some sound.
        bool sound = false;
        for (qint64 i = start; i < end && !sound; ++i)
            sound = sample(i) != 0;
        EXPECT_TRUE(sound) << "item " << items.value("ID").toInt();
        ++checked;
    }
    EXPECT_GE(checked, 20);
    RecordSet &audio = rsDanYuanYinPin();
    audio.moveFirst();
    ASSERT_TRUE(audio.find("单元音频号='U1'"));
    // The stored track must be MP3, opening with an ID3 tag or with a frame whose first byte is
    // 0xFF.
    EXPECT_TRUE(audio.value("单元音频").toByteArray().startsWith("ID3") || audio.value("单元音频").toByteArray().startsWith("\xff"));
}

TEST(DemoProgramFolder, HoldsEffectsTipsAndAProtectedVideoAndVectorMovie)
{
    for (const char *name : {"连续答对1.wav", "连续答对2.wav", "连续答对3.wav", "连续答错1.wav", "连续答错2.wav",
                             "全部完成.wav", "全读完成.wav", "按键提示.wav"}) {
        const QByteArray wav = readAll(kDemo.filePath(QStringLiteral("dist/xiaoguo/") + name));
        // Each effect must be a RIFF file of more than 1,000 bytes.
        EXPECT_TRUE(wav.startsWith("RIFF") && wav.size() > 1000) << name;
    }
    // The tips file is code page 936 text with CRLF line ends; blank lines are dropped before
    // counting.
    const QStringList tips = korvana::cp936::decode(readAll(kDemo.filePath("dist/korvana.tip"))).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_GE(tips.size(), 5);
    EXPECT_TRUE(tips.first().contains(QStringLiteral("："))) << "a tip with a heading";

    // A video and a vector movie, each stored protected, each without an extension.
    const QStringList animations = QDir(kDemo.filePath("dist/donghua")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(animations.size(), 2);
    const struct
    {
        QString name;
        QByteArray signature;
    } expected[] = {{animations.at(0), "FLV"}, {animations.at(1), "FWS"}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_FALSE(e.name.contains('.')) << "animations have no extension";
        const QString path = kDemo.filePath("dist/donghua/" + e.name);
        EXPECT_FALSE(readAll(path).startsWith(e.signature)) << "stored protected";
        // With no output path given, CipherFile returns the path of the file it wrote, which is
        // removed after the check.
        const QString plain = mdlDesA::CipherFile(path, mdlDesA::AnimationKeyHex(), 0, mdlDesA::kAnimationSizeFactor, {});
        EXPECT_TRUE(readAll(plain).startsWith(e.signature));
        QFile::remove(plain);
    }
}
