// The reader window offscreen, on a small book written for each test.
#include "AudioTestSupport.h"
#include "BookFixture.h"
#include "TestFolder.h"
#include "audio/AudioLibrary.h"
#include "audio/StretchPlayer.h"
#include "audio/modBass.h"
#include "content/mdlDataBase.h"
#include "content/mdlIniFile.h"
#include "reader/ReaderState.h"
#include "reader/frmDialog.h"
#include "reader/frmXiaoXueEn.h"
#include "reader/mdlDialog.h"
#include "records/StudyRecords.h"
#include "ui/PlatformServices.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"
#include "ui/mdlMegBox.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using korvana::test::AudioRow;
using korvana::test::ItemRow;
using korvana::test::PageRow;
using korvana::test::waitFor;

namespace {

constexpr float kLsb = 1.0f / 32768.0f;

// A page picture of w x h pixels.
QByteArray picture(int w, int h, QColor colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QPainter(&img).drawText(20, 40, QStringLiteral("page"));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// One second of a quiet tone as a 16-bit mono WAV file.
QByteArray wav(int hz)
{
    const int rate = 8000;
    QByteArray pcm(rate * 2, '\0');
    for (int i = 0; i < rate; ++i) {
        const auto v = static_cast<qint16>(1000 * std::sin(2 * 3.14159265 * hz * i / rate));
        pcm[2 * i] = static_cast<char>(v & 0xFF);
        pcm[2 * i + 1] = static_cast<char>((v >> 8) & 0xFF);
    }
    auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    auto le16 = [&](quint16 v) { return le32(v).left(2); };
    QByteArray out = "RIFF" + le32(static_cast<quint32>(36 + pcm.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1)
                     + le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(static_cast<quint32>(pcm.size()));
    return out + pcm;
}

PageRow page(const char *key, int order, int first, int last, QVariant unitKey = {}, QVariant ownAudio = {})
{
    PageRow p;
    p.key = QString::fromLatin1(key);
    p.order = order;
    p.picture = picture(400, 500, QColor(250, 250, 240));
    p.unitAudioKey = unitKey;
    p.ownAudio = ownAudio;
    p.firstPage = first;
    p.lastPage = last;
    p.right = 6000; // 400 x 500 px at natural size
    p.bottom = 7500;
    return p;
}

ItemRow item(qlonglong id, const char *pageKey, int order, QRect rect, double start, double end)
{
    ItemRow i;
    i.id = id;
    i.page = QString::fromLatin1(pageKey);
    i.order = order;
    i.left = rect.x();
    i.top = rect.y();
    i.width = rect.width();
    i.height = rect.height();
    i.start = start;
    i.end = end;
    return i;
}

class Reader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("SDL_AUDIODRIVER"))
            audioDriver.set("SDL_AUDIODRIVER", "dummy");
        korvana::setClock(&clock);
        mdlFileBinText::FixStudyDay();
        korvana::ui::setUrlOpener([this](const QString &u) { urls << u; });
        modBass::resetState();
    }
    void TearDown() override
    {
        if (w)
            w->closeByProgram();
        w.reset();
        mdlDialog::UnloadBubble();
        mdlDataBase::resetBook();
        modBass::resetState();
        korvana::ui::setUrlOpener({});
        korvana::setClock(nullptr);
    }

    void loadBook(const std::vector<PageRow> &pages, const std::vector<ItemRow> &items,
                  const std::vector<AudioRow> &audio = {})
    {
        const QString path = folder.file(QStringLiteral("book.db"));
        ASSERT_TRUE(korvana::test::writeContentDatabase(path, pages, items, audio));
        mdlDataBase::LoadOptions options;
        options.correctionsFile = QString();
        ASSERT_TRUE(mdlDataBase::DaKaiShuJuKu(path, options));
        mdlDataBase::GuanBiShuJuKu();
    }

    // Starts the reader at a size that shows the 400 x 500 px pages at natural size.
    void start(QSize size = QSize(550, 500))
    {
        w = std::make_unique<frmXiaoXueEn>();
        w->Form_Load();
        w->resize(size);
        w->show();
        ASSERT_TRUE(waitFor([&] { return w->YiChuShiHua; }, 5000));
    }

    // The centre of a region in the window's coordinates.
    QPoint centre(int index) const
    {
        const QRect r = w->region(index)->geometry();
        return w->picShuYe->mapTo(w.get(), r.center());
    }

    QString key() const { return korvana::reader::DangQianShuYeHao(); }

    korvana::test::TestFolder folder;
    korvana::test::ScopedEnv audioDriver; // SDL's device choice while a test runs
    korvana::FakeClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 0, 0))};
    QStringList urls;
    std::unique_ptr<frmXiaoXueEn> w;
};

} // namespace

TEST_F(Reader, NavigationAndTheAudioOfEachPage)
{
    loadBook({page("c", 1, 0, 0, QStringLiteral("U1")), page("a", 2, 1, 1, QStringLiteral("U1")),
              page("b", 3, 2, 3, {}, wav(440)), page("d", 4, 4, 5), page("e", 5, 12, 12, QStringLiteral("U2"))},
             {item(1, "b", 1, QRect(600, 600, 3000, 900), 0.1, 0.5)},
             {AudioRow{QStringLiteral("U1"), wav(330)}, AudioRow{QStringLiteral("U2"), wav(550)}});
    start();
    // The first layout reopens printed page 2 (the default), the spread b.
    EXPECT_EQ(key(), QStringLiteral("b"));
    EXPECT_EQ(w->regionCount(), 1);

    EXPECT_EQ(w->TiaoDaoYe(3), 0);  // b carries 2 and 3
    EXPECT_EQ(w->TiaoDaoYe(99), 2); // no page carries 99: nothing changes
    EXPECT_EQ(key(), QStringLiteral("b"));
    EXPECT_EQ(mdlDataBase::rsShuYe().absolutePosition(), 3);
    EXPECT_EQ(w->regionCount(), 1);

    struct Jump
    {
        const char *typed;
        const char *box;
        const char *key;
    };
    for (const Jump &j : {Jump{"12abc", "12", "e"}, Jump{"abc", "0", "c"}, Jump{"2.5", "2", "b"}, Jump{"3.5", "4", "d"}}) {
        w->txtTiaoYe->setText(QString::fromLatin1(j.typed));
        QTest::keyClick(w->txtTiaoYe, Qt::Key_Return);
        EXPECT_EQ(w->txtTiaoYe->text(), QString::fromLatin1(j.box)) << j.typed;
        EXPECT_EQ(key(), QString::fromLatin1(j.key)) << j.typed;
    }

    // First and last page: the buttons change nothing and end enabled.
    w->cmdMuLu_Click();
    EXPECT_EQ(key(), QStringLiteral("c"));
    w->cmdFanYe_Click(0);
    EXPECT_EQ(key(), QStringLiteral("c"));
    w->TiaoDaoYe(12);
    w->cmdFanYe_Click(1);
    EXPECT_EQ(key(), QStringLiteral("e"));
    EXPECT_TRUE(w->cmdFanYe[0]->isEnabled());
    EXPECT_TRUE(w->cmdFanYe[1]->isEnabled());

    // Audio: a unit track shared by two pages loads once; "要更换" forces a reload; a page
    // with its own audio loads it; a page with neither keeps what was loaded.
    modBass::EngineState &audio = modBass::state();
    w->cmdMuLu_Click();
    const auto u1 = audio.hDanYuanYinPin;
    ASSERT_NE(u1, 0u);
    EXPECT_EQ(audio.DangQianYinPinHao, QStringLiteral("U1"));
    w->cmdFanYe_Click(1); // a, same track
    EXPECT_EQ(key(), QStringLiteral("a"));
    EXPECT_EQ(audio.hDanYuanYinPin, u1);
    audio.DangQianYinPinHao = QString::fromUtf16(modBass::kForceReload);
    w->muShuYeGengHuan(QStringLiteral("a"));
    const auto reloaded = audio.hDanYuanYinPin;
    EXPECT_NE(reloaded, u1);
    EXPECT_NE(reloaded, 0u);
    w->cmdFanYe_Click(1); // b, its own audio
    const auto own = audio.hDanYuanYinPin;
    EXPECT_NE(own, reloaded);
    EXPECT_EQ(audio.DangQianYinPinHao, QString());
    w->cmdFanYe_Click(1); // d, nothing of its own
    EXPECT_EQ(key(), QStringLiteral("d"));
    EXPECT_EQ(audio.hDanYuanYinPin, own);
}

TEST_F(Reader, TheLaterOfOverlappingRegionsGetsTheClick)
{
    loadBook({page("p", 1, 2, 2)}, {item(1, "p", 1, QRect(600, 600, 3000, 1500), 1.0, 2.0),
                                    item(2, "p", 2, QRect(1500, 1500, 3000, 1500), 3.0, 4.0)});
    start();
    w->options.yidaolangdu = false;
    ASSERT_EQ(w->regionCount(), 2);
    const QRect both = w->region(1)->geometry().intersected(w->region(2)->geometry());
    ASSERT_FALSE(both.isEmpty());
    // Through the window, so that Qt's own hit testing picks the region.
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, w->picShuYe->mapTo(w.get(), both.center()));
    EXPECT_EQ(w->DangQianQu, 2);
    EXPECT_FLOAT_EQ(modBass::state().DuanQiDian, 3.0f);
    EXPECT_FLOAT_EQ(modBass::state().DuanZhongDian, 4.0f);
}

TEST_F(Reader, BubbleTextAndItsReturnAfterLeavingTheRegion)
{
    ItemRow three = item(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0);
    three.english = QStringLiteral("Look! Is it a cat? Yes, it is.");
    three.chinese = QStringLiteral("看！是猫吗？是的。");
    loadBook({page("p", 1, 2, 2)}, {three});
    start();
    w->options.yidaolangdu = false;

    w->options.zhongwentishi = false;
    EXPECT_EQ(w->XiangMuTiShiWenZi(1), QStringLiteral("Look!\r\nIs it a cat?\r\nYes, it is."));
    w->options.zhongwentishi = true;
    const QString both = QStringLiteral("看！是猫吗？是的。\r\nLook!\r\nIs it a cat?\r\nYes, it is.");
    EXPECT_EQ(w->XiangMuTiShiWenZi(1), both);

    frmDialog *bubble = mdlDialog::Bubble();
    w->imgDianDu_MouseMove(1);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->lblDialog->text(), QString(both).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Onto the bare page: the bubble goes; back onto the region: it comes again.
    w->imgShuYe_MouseMove();
    EXPECT_EQ(w->XuanTingQu, -1);
    ASSERT_TRUE(waitFor([&] { return !bubble->isVisible(); }, 5000));
    w->imgDianDu_MouseMove(1);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->lblDialog->text(), QString(both).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

TEST_F(Reader, LongStretchesOpenSegmentedReadingUnlessSwitchedOffOrASong)
{
    ItemRow longItem = item(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 7.0);
    ItemRow song = item(2, "p", 2, QRect(600, 1800, 3000, 900), 1.0, 7.0);
    song.listening = QStringLiteral("歌曲");
    ItemRow shortItem = item(3, "p", 3, QRect(600, 3000, 3000, 900), 1.0, 5.0);
    ItemRow noEnglish = item(4, "p", 4, QRect(600, 4200, 3000, 900), 1.0, 7.0);
    noEnglish.english = QVariant();
    loadBook({page("p", 1, 2, 2)}, {longItem, song, shortItem, noEnglish});
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("zuichangmiao"), QStringLiteral("5"));
    start();
    ASSERT_EQ(w->options.zuichangmiao, 5);
    QSignalSpy opened(w.get(), &frmXiaoXueEn::segmentedReadingRequested);
    struct Case
    {
        int region;
        int zuichangmiao;
        int opens;
    };
    for (const Case c : {Case{1, 5, 1}, Case{2, 5, 0}, Case{3, 5, 0}, Case{4, 5, 0}, Case{1, 0, 0}}) {
        opened.clear();
        w->options.zuichangmiao = c.zuichangmiao;
        w->imgDianDu_Click(c.region);
        EXPECT_EQ(opened.count(), c.opens) << "region " << c.region << " limit " << c.zuichangmiao;
        EXPECT_TRUE(w->stretchPlayer().isPlaying());
    }
    // The right button opens it for the stretch set before.
    opened.clear();
    w->imgDianDu_MouseUp(3, Qt::RightButton);
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(Reader, ZoomFollowsThePageArea)
{
    loadBook({page("p", 1, 2, 2)}, {item(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    start(QSize(550, 500));
    EXPECT_EQ(w->lblBiLi->text(), QStringLiteral("100%"));
    EXPECT_EQ(w->imgShuYe->geometry(), QRect(0, 0, 400, 500));
    EXPECT_EQ(w->region(1)->geometry(), QRect(40, 40, 200, 60));

    w->resize(350, 500); // page area 200 wide: half the page each way
    ASSERT_TRUE(waitFor([&] { return w->lblBiLi->text() == QStringLiteral("25%"); }, 5000));
    EXPECT_EQ(w->imgShuYe->geometry(), QRect(0, 125, 200, 250));
    EXPECT_EQ(w->region(1)->geometry(), QRect(20, 145, 100, 30));
    EXPECT_EQ(mdlDialog::Bubble()->lblDialog->text(), QStringLiteral("放大窗口让书页更清楚！"));
}

TEST_F(Reader, StartUpSettingsFromAHandEditedFile)
{
    loadBook({page("p", 1, 2, 2)}, {item(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("xianshitishi"), QStringLiteral("abc"));
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("tuichufangwen"), QStringLiteral("abc"));
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("zhuyewangzhi"), QStringLiteral("https://example.org/"));
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("tishizihao"), QStringLiteral("100"));
    start();
    EXPECT_TRUE(w->options.xianshitishi);
    EXPECT_EQ(mdlDialog::Bubble()->fontSize(), 100);
    w->closeByProgram();
    EXPECT_TRUE(urls.isEmpty()); // only "选中" opens the home page
    w.reset();
}

TEST_F(Reader, WithoutASettingsFileNothingOpensAtExit)
{
    loadBook({page("p", 1, 2, 2)}, {item(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    start();
    EXPECT_EQ(mdlDialog::Bubble()->fontSize(), 20);
    EXPECT_TRUE(w->options.yidaolangdu);
    EXPECT_FALSE(w->options.zhongwentishiweizhi);
    w->closeByProgram();
    EXPECT_TRUE(urls.isEmpty()); // no home page address is set
    w.reset();
}

TEST_F(Reader, TheExitQuestionDecides)
{
    loadBook({page("c", 1, 0, 0), page("p", 2, 2, 3)}, {item(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    start();
    w->txtTiaoYe->setText(QStringLiteral("7"));
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("zhuyewangzhi"), QStringLiteral("https://example.org/"));
    const QString diary = folder.file(QStringLiteral("xuexijilu/2024_03_15.txt"));
    QStringList asked;
    int answer = 1;
    mdlMegBox::ScopedResponder responder([&](const mdlMegBox::Request &r) {
        asked << r.message + QLatin1Char('|') + r.buttons + QLatin1Char('|') + r.caption;
        return static_cast<qint16>(answer);
    });

    w->close(); // 取消
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("你确定要退出吗？|^确定&^取消&@0#|小学英语点读"));
    EXPECT_FALSE(mdlFileBinText::ReadDayRecords(QStringLiteral("2024_03_15.txt")).contains(QStringLiteral("结束学习")));

    answer = 0; // 确定
    w->close();
    EXPECT_FALSE(w->isVisible());
    const QString records = mdlFileBinText::ReadDayRecords(QStringLiteral("2024_03_15.txt"));
    EXPECT_TRUE(records.contains(QString(82, QLatin1Char('*')) + QStringLiteral("开始学习")));
    EXPECT_TRUE(records.contains(QString(82, QLatin1Char('*')) + QStringLiteral("结束学习")));
    EXPECT_EQ(mdlIniFile::ReadIniInt(QStringLiteral("shuye"), QStringLiteral("yeshu"), -1), 2);
    EXPECT_EQ(mdlIniFile::ReadIniInt(QStringLiteral("shuye"), QStringLiteral("tiaoye"), -1), 7);
    EXPECT_EQ(urls, QStringList{QStringLiteral("https://example.org/")});
    w.reset();
}

TEST_F(Reader, AClickOnTheSecondLineOfAGroupPlaysTheWholeGroupStretch)
{
    using namespace korvana::test;
    QTemporaryDir media;
    const QString speech = speechWav(media, QStringLiteral("unit"),
                                     QStringLiteral("Hello, I am Sam. What is your name? My name is Amy."), 44100, 2);
    const QByteArray mp3 = vbrMp3(media, speech);
    const Pcm ref = decodeMp3(mp3);
    ASSERT_GT(ref.frames(), 44100 * 2);

    ItemRow first = item(11, "p", 1, QRect(600, 600, 3000, 900), 0.5, 2.0);
    ItemRow second = item(12, "p", 2, QRect(900, 1600, 3000, 900), 1.2, 1.6);
    first.group = 5;
    second.group = 5;
    first.english = QStringLiteral("Hello, I'm Sam.");
    second.english = QStringLiteral("What's your name?");
    first.chinese = QStringLiteral("你好，我是萨姆。你叫什么名字？");
    loadBook({page("p", 1, 2, 2, QStringLiteral("U"))}, {first, second}, {AudioRow{QStringLiteral("U"), mp3}});

    DiskDevice dev;
    ASSERT_TRUE(dev.open());
    start();
    w->options.yidaolangdu = false;
    ASSERT_EQ(w->regionCount(), 2);

    QSignalSpy ended(&w->stretchPlayer(), &modBass::StretchPlayer::ended);
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, centre(2));
    EXPECT_FLOAT_EQ(modBass::state().DuanQiDian, 0.5f);
    EXPECT_FLOAT_EQ(modBass::state().DuanZhongDian, 2.0f);
    // Both lines framed while the group plays.
    ASSERT_EQ(w->shpQuanDu.size(), 3u);
    EXPECT_TRUE(w->shpQuanDu[1]->isVisible());
    EXPECT_TRUE(w->shpQuanDu[2]->isVisible());
    EXPECT_EQ(w->shpQuanDu[1]->geometry(), w->region(1)->geometry());
    EXPECT_EQ(w->shpQuanDu[2]->geometry(), w->region(2)->geometry());
    // The bubble of the second line shows the group's text at the first line.
    w->imgDianDu_MouseMove(2);
    EXPECT_EQ(w->picWeiZhi->geometry(), w->region(1)->geometry());
    EXPECT_EQ(mdlDialog::Bubble()->lblDialog->text(), QStringLiteral("你好，我是萨姆。你叫什么名字？\nHello, I'm Sam."));

    ASSERT_TRUE(waitFor([&] { return ended.count() > 0; }));
    EXPECT_FALSE(w->shpQuanDu[1]->isVisible());
    bass::diag::Trace trace;
    ASSERT_TRUE(bass::diag::ChannelTrace(modBass::state().hDanYuanYinPin, &trace));
    waitFor([&] { return bass::diag::FramesMixed() > trace.endDeviceFrame + 8192; });
    dev.close();

    // The device got exactly 0.5 s .. 2.0 s of the unit audio, and nothing else.
    std::vector<float> expected;
    for (std::int64_t f = 22050; f < 88200; ++f)
        for (int c = 0; c < 2; ++c)
            expected.push_back(static_cast<float>(ref.samples[static_cast<size_t>(f * 2 + c)]) * kLsb);
    EXPECT_EQ(trace.endDeviceFrame - trace.firstDeviceFrame, 88200 - 22050);
    expectOnlyThis(dev, trace.firstDeviceFrame, expected, 2 * kLsb);
}

TEST_F(Reader, FullScreenOnTheButtonAndOnMaximising)
{
    loadBook({page("p", 1, 2, 2)}, {item(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    start();
    const QString title = w->windowTitle();
    EXPECT_EQ(title, QStringLiteral("小学英语点读 [1.0.00]"));

    w->cmdQuanPing_Click();
    EXPECT_TRUE(w->isFullScreen());
    EXPECT_EQ(w->cmdQuanPing->text(), QStringLiteral("窗口"));
    EXPECT_EQ(w->windowTitle(), QString());
    EXPECT_EQ(w->cmdQuanPing->faceColor(), QColor(255, 0, 0));
    EXPECT_TRUE(w->tmrChuangKouTiShi.isActive());
    // The button blinks for 19 ticks and ends in its normal colour.
    w->tmrChuangKouTiShi.stop();
    int ticks = 0;
    w->tmrChuangKouTiShi.start();
    while (w->tmrChuangKouTiShi.isActive() && ticks < 40) {
        w->tmrChuangKouTiShi_Timer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 19);
    EXPECT_EQ(w->cmdQuanPing->faceColor(), QColor(122, 192, 221));

    w->cmdQuanPing_Click();
    EXPECT_FALSE(w->isFullScreen());
    EXPECT_EQ(w->cmdQuanPing->text(), QStringLiteral("全屏"));
    EXPECT_EQ(w->windowTitle(), title);

    // Maximising by the title bar means full screen.
    w->showMaximized();
    ASSERT_TRUE(waitFor([&] { return w->cmdQuanPing->text() == QStringLiteral("窗口"); }, 5000));
    EXPECT_TRUE(w->isFullScreen());
    w->cmdQuanPing_Click();
}

TEST_F(Reader, JumpItemsListenerControlsAndTheStopPicture)
{
    ItemRow jump = item(2, "c", 2, QRect(600, 2000, 3000, 900), 0, 0);
    jump.action = QStringLiteral("跳转书页");
    jump.jumpTo = 11.6; // taken to the nearest whole page: 12
    jump.start = QVariant();
    jump.end = QVariant();
    loadBook({page("c", 1, 0, 0, QStringLiteral("U")), page("e", 2, 12, 12, QStringLiteral("U"))},
             {item(1, "c", 1, QRect(600, 600, 3000, 900), 0.1, 0.9), jump}, {AudioRow{QStringLiteral("U"), wav(440)}});
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("yeshu"), QStringLiteral("0"));
    start();
    w->options.yidaolangdu = false;
    ASSERT_EQ(key(), QStringLiteral("c"));
    ASSERT_EQ(w->regionCount(), 2);
    EXPECT_EQ(w->region(1)->cursorKind(), korvana::reader::RegionWidget::CursorKind::Play);
    EXPECT_EQ(w->region(2)->cursorKind(), korvana::reader::RegionWidget::CursorKind::Jump);

    // Playing: the stop picture and the progress bar show; stopping hides them and the frames.
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, centre(1));
    EXPECT_TRUE(w->stretchPlayer().isPlaying());
    ASSERT_TRUE(waitFor([&] { return w->imgSound[0]->isVisible(); }, 5000));
    EXPECT_FALSE(w->imgSound[1]->isVisible());
    EXPECT_TRUE(w->shpQuanDu[0]->isVisible());
    QTest::mouseClick(w->imgSound[0], Qt::LeftButton);
    EXPECT_FALSE(w->stretchPlayer().isPlaying());
    EXPECT_FALSE(w->imgSound[0]->isVisible());
    EXPECT_TRUE(w->imgSound[1]->isVisible());
    EXPECT_FALSE(w->shpQuanDu[0]->isVisible());

    // Volume and speed: left down, right up, middle back to 100, within their limits.
    struct Press
    {
        QLabel *label;
        Qt::MouseButton button;
        int times;
        const char *shows;
    };
    for (const Press &p : {Press{w->lblYinLiang, Qt::RightButton, 1, "100"}, Press{w->lblYinLiang, Qt::LeftButton, 20, "30"},
                           Press{w->lblYinLiang, Qt::MiddleButton, 1, "100"}, Press{w->lblYuSu, Qt::RightButton, 20, "170"},
                           Press{w->lblYuSu, Qt::LeftButton, 1, "165"}, Press{w->lblYuSu, Qt::MiddleButton, 1, "100"}}) {
        for (int i = 0; i < p.times; ++i)
            QTest::mouseClick(p.label, p.button);
        EXPECT_EQ(p.label->text(), QString::fromLatin1(p.shows)) << p.label->objectName().toStdString();
    }

    // A jump item turns to the printed page it names.
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, centre(2));
    EXPECT_EQ(key(), QStringLiteral("e"));
}

TEST_F(Reader, APageWhosePictureIsBrokenKeepsThePictureBeforeButGetsItsRegions)
{
    PageRow broken = page("x", 2, 4, 4);
    broken.picture = QByteArray("not a picture at all");
    loadBook({page("p", 1, 2, 2), broken}, {item(1, "x", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    start();
    const qint64 before = w->imgShuYe->pixmap().cacheKey();
    ASSERT_FALSE(w->imgShuYe->pixmap().isNull());
    w->cmdFanYe_Click(1);
    EXPECT_EQ(key(), QStringLiteral("x"));
    EXPECT_EQ(w->imgShuYe->pixmap().cacheKey(), before);
    EXPECT_EQ(w->regionCount(), 1);
}

TEST_F(Reader, ZoomFollowsThePageShown)
{
    // The design size is that of the first page (400 x 500 px); the second page is a spread
    // twice as wide, drawn at the design size and so at half its width.
    PageRow spread = page("s", 2, 2, 3);
    spread.right = 12000;
    loadBook({page("p", 1, 1, 1), spread, page("q", 3, 4, 4)},
             {item(1, "s", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    start(); // reopens printed page 2: the spread
    ASSERT_EQ(key(), QStringLiteral("s"));
    EXPECT_EQ(w->lblBiLi->text(), QStringLiteral("50%"));
    EXPECT_EQ(w->region(1)->geometry(), QRect(20, 40, 100, 60));

    w->cmdFanYe_Click(1);
    EXPECT_EQ(w->lblBiLi->text(), QStringLiteral("100%"));
    w->cmdFanYe_Click(0);
    EXPECT_EQ(w->lblBiLi->text(), QStringLiteral("50%"));
    EXPECT_EQ(mdlDialog::Bubble()->lblDialog->text(), QStringLiteral("放大窗口让书页更清楚！"));
}
