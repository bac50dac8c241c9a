// The reader window offscreen: navigation, regions, point-reading, layout, the exit.
#include "ReaderFixture.h"

#include "audio/AudioLibrary.h"
#include "audio/StretchPlayer.h"
#include "content/mdlIniFile.h"
#include "reader/frmDialog.h"
#include "records/frmXueXiJiLu.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"
#include "ui/mdlMegBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

using korvana::test::AudioRow;
using korvana::test::ItemRow;
using korvana::test::PageRow;
using korvana::test::readerItem;
using korvana::test::readerPage;
using korvana::test::toneWav;
using korvana::test::waitFor;

namespace {

// One step of a signed 16-bit sample as a float; it turns the decoded reference into the device's
// float scale and sets a two-step tolerance.
constexpr float kLsb = 1.0f / 32768.0f;

using Reader = korvana::test::ReaderFixture;


} // namespace

// Page b carries printed pages 2 to 3 and has its own tone, c and a share unit U1, d has no audio,
// and e, on printed page 12, uses U2.
TEST_F(Reader, NavigationAndTheAudioOfEachPage)
{
    loadBook({readerPage("c", 1, 0, 0, QStringLiteral("U1")), readerPage("a", 2, 1, 1, QStringLiteral("U1")),
              readerPage("b", 3, 2, 3, {}, toneWav(440)), readerPage("d", 4, 4, 5), readerPage("e", 5, 12, 12, QStringLiteral("U2"))},
             {readerItem(1, "b", 1, QRect(600, 600, 3000, 900), 0.1, 0.5)},
             {AudioRow{QStringLiteral("U1"), toneWav(330)}, AudioRow{QStringLiteral("U2"), toneWav(550)}});
    start();
    // The effect chosen by default is unchosen, so that each click turns the page at once
    // (a page button stays disabled while its transition runs).
    QTest::mouseClick(w->controls().imgDongHua[1], Qt::LeftButton);
    // The first layout reopens printed page 2 (the default), the spread b.
    EXPECT_EQ(key(), QStringLiteral("b"));
    // The single item belongs to b, so only b shows a region.
    EXPECT_EQ(w->regions().count(), 1);

    // A printed page the current page already carries returns 0 and stays on b.
    EXPECT_EQ(w->TiaoDaoYe(3), 0);  // b carries 2 and 3
    EXPECT_EQ(w->TiaoDaoYe(99), 2); // no page carries 99: nothing changes
    EXPECT_EQ(key(), QStringLiteral("b"));
    // b is the third row, so the page recordset stays positioned there.
    EXPECT_EQ(mdlDataBase::rsShuYe().absolutePosition(), 3);
    EXPECT_EQ(w->regions().count(), 1);

    struct Jump
    {
        const char *typed;
        const char *box;
        const char *key;
    };
    // The typed text is parsed by the same rules as jumpBoxNumber, and the box is rewritten to
    // that number. The page carrying the number then opens: 0 is carried by c, 4 by d and 12 by e.
    for (const Jump &j : {Jump{"12abc", "12", "e"}, Jump{"abc", "0", "c"}, Jump{"2.5", "2", "b"}, Jump{"3.5", "4", "d"}}) {
        w->controls().txtTiaoYe->setText(QString::fromLatin1(j.typed));
        QTest::keyClick(w->controls().txtTiaoYe, Qt::Key_Return);
        EXPECT_EQ(w->controls().txtTiaoYe->text(), QString::fromLatin1(j.box)) << j.typed;
        EXPECT_EQ(key(), QString::fromLatin1(j.key)) << j.typed;
    }

    // First and last page: the buttons change nothing and end enabled.
    QTest::mouseClick(w->controls().cmdMuLu, Qt::LeftButton);
    EXPECT_EQ(key(), QStringLiteral("c"));
    QTest::mouseClick(w->controls().cmdFanYe[0], Qt::LeftButton);
    EXPECT_EQ(key(), QStringLiteral("c"));
    // Printed page 12 reaches the last page, e, before the next button is tried there.
    w->TiaoDaoYe(12);
    QTest::mouseClick(w->controls().cmdFanYe[1], Qt::LeftButton);
    EXPECT_EQ(key(), QStringLiteral("e"));
    EXPECT_TRUE(w->controls().cmdFanYe[0]->isEnabled());
    EXPECT_TRUE(w->controls().cmdFanYe[1]->isEnabled());

    // Audio: a unit track shared by two pages loads once; "要更换" forces a reload; a page
    // with its own audio loads it; a page with neither keeps what was loaded.
    const modBass::EngineState &audio = modBass::state();
    // Back on c, unit U1 is loaded and its id is recorded as the current track.
    QTest::mouseClick(w->controls().cmdMuLu, Qt::LeftButton);
    const auto u1 = audio.hDanYuanYinPin;
    ASSERT_NE(u1, 0u);
    EXPECT_EQ(audio.DangQianYinPinHao, QStringLiteral("U1"));
    QTest::mouseClick(w->controls().cmdFanYe[1], Qt::LeftButton); // a, same track
    EXPECT_EQ(key(), QStringLiteral("a"));
    // Page a also names U1, so the same stream handle is kept.
    EXPECT_EQ(audio.hDanYuanYinPin, u1);
    // After ForceUnitReload, reopening a by its key loads U1 again under a new handle.
    modBass::ForceUnitReload();
    w->muShuYeGengHuan(QStringLiteral("a"));
    const auto reloaded = audio.hDanYuanYinPin;
    EXPECT_NE(reloaded, u1);
    EXPECT_NE(reloaded, 0u);
    QTest::mouseClick(w->controls().cmdFanYe[1], Qt::LeftButton); // b, its own audio
    const auto own = audio.hDanYuanYinPin;
    // b's own audio replaces the unit stream and clears the current unit id.
    EXPECT_NE(own, reloaded);
    EXPECT_EQ(audio.DangQianYinPinHao, QString());
    QTest::mouseClick(w->controls().cmdFanYe[1], Qt::LeftButton); // d, nothing of its own
    EXPECT_EQ(key(), QStringLiteral("d"));
    // d has no audio, so the handle from b stays.
    EXPECT_EQ(audio.hDanYuanYinPin, own);
}

TEST_F(Reader, TheLaterOfOverlappingRegionsGetsTheClick)
{
    // Item 2 is listed after item 1, and their rectangles overlap from (1500, 1500) to (3600,
    // 2100) twips.
    loadBook({readerPage("p", 1, 2, 2)}, {readerItem(1, "p", 1, QRect(600, 600, 3000, 1500), 1.0, 2.0),
                                    readerItem(2, "p", 2, QRect(1500, 1500, 3000, 1500), 3.0, 4.0)});
    start();
    setOption(&ReaderOptions::yidaolangdu, false);
    ASSERT_EQ(w->regions().count(), 2);
    // Region geometries are taken in picShuYe's coordinates, which is why the shared part is
    // mapped from picShuYe to the window for the click.
    const QRect both = w->regions().region(1)->geometry().intersected(w->regions().region(2)->geometry());
    ASSERT_FALSE(both.isEmpty());
    // Through the window, so that Qt's own hit testing picks the region.
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, w->controls().picShuYe->mapTo(w.get(), both.center()));
    // Region 2 wins, and the stretch set for playback is its own 3.0 to 4.0 seconds.
    EXPECT_EQ(w->pointReading().currentRegion(), 2);
    EXPECT_FLOAT_EQ(modBass::state().DuanQiDian, 3.0f);
    EXPECT_FLOAT_EQ(modBass::state().DuanZhongDian, 4.0f);
}

TEST_F(Reader, BubbleTextAndItsReturnAfterLeavingTheRegion)
{
    ItemRow three = readerItem(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0);
    three.english = QStringLiteral("Look! Is it a cat? Yes, it is.");
    three.chinese = QStringLiteral("看！是猫吗？是的。");
    loadBook({readerPage("p", 1, 2, 2)}, {three});
    start();
    setOption(&ReaderOptions::yidaolangdu, false);

    setOption(&ReaderOptions::zhongwentishi, false);
    // With the Chinese hint off, only the English sentences appear, joined by CRLF.
    EXPECT_EQ(w->pointReading().bubbleText(1), QStringLiteral("Look!\r\nIs it a cat?\r\nYes, it is."));
    setOption(&ReaderOptions::zhongwentishi, true);
    const QString both = QStringLiteral("看！是猫吗？是的。\r\nLook!\r\nIs it a cat?\r\nYes, it is.");
    // With it on, the Chinese text leads as one unbroken line.
    EXPECT_EQ(w->pointReading().bubbleText(1), both);

    frmDialog *bubble = mdlDialog::Bubble();
    w->pointReading().regionHovered(1);
    EXPECT_TRUE(bubble->isVisible());
    // The label shows the same text with plain newlines in place of CRLF.
    EXPECT_EQ(bubble->lblDialog->text(), QString(both).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Onto the bare page: the bubble goes; back onto the region: it comes again.
    w->pointReading().pageHovered();
    // Hiding is waited for, up to 5000 ms, rather than expected at once.
    ASSERT_TRUE(waitFor([&] { return !bubble->isVisible(); }, 5000));
    w->pointReading().regionHovered(1);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->lblDialog->text(), QString(both).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

TEST_F(Reader, LongStretchesOpenSegmentedReadingUnlessSwitchedOffOrASong)
{
    // The long item, the song and the item without English each span 6 s; the short one spans 4 s.
    ItemRow longItem = readerItem(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 7.0);
    ItemRow song = readerItem(2, "p", 2, QRect(600, 1800, 3000, 900), 1.0, 7.0);
    // Marking an item as a song keeps it from opening segmented reading despite its 6 s.
    song.listening = QStringLiteral("歌曲");
    ItemRow shortItem = readerItem(3, "p", 3, QRect(600, 3000, 3000, 900), 1.0, 5.0);
    ItemRow noEnglish = readerItem(4, "p", 4, QRect(600, 4200, 3000, 900), 1.0, 7.0);
    // A null English field likewise keeps a long stretch from opening it.
    noEnglish.english = QVariant();
    loadBook({readerPage("p", 1, 2, 2)}, {longItem, song, shortItem, noEnglish});
    // The limit is written before start, and the assertion below shows start reads it into
    // options().
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("zuichangmiao"), QStringLiteral("5"));
    start();
    ASSERT_EQ(w->options().zuichangmiao, 5);
    QSignalSpy opened(w.get(), &frmXiaoXueEn::segmentedReadingRequested);
    struct Case
    {
        int region;
        int zuichangmiao;
        int opens;
    };
    // Only region 1 with limit 5 opens it, since 6 s is over 5 and 4 s is not. A limit of 0 stops
    // the request, yet every click still plays its stretch.
    for (const Case c : {Case{1, 5, 1}, Case{2, 5, 0}, Case{3, 5, 0}, Case{4, 5, 0}, Case{1, 0, 0}}) {
        opened.clear();
        setOption(&ReaderOptions::zuichangmiao, c.zuichangmiao);
        w->imgDianDu_Click(c.region);
        EXPECT_EQ(opened.count(), c.opens) << "region " << c.region << " limit " << c.zuichangmiao;
        EXPECT_TRUE(w->stretchPlayer().isPlaying());
    }
    // The right button opens it for the stretch set before.
    opened.clear();
    // The limit is still 0 from the last case, yet the right click expects exactly one request.
    QTest::mouseClick(w->windowHandle(), Qt::RightButton, {}, centre(3));
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(Reader, ZoomFollowsThePageArea)
{
    loadBook({readerPage("p", 1, 2, 2)}, {readerItem(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    // At a width of 550, the controls leave a 400-pixel page area, so the 400 x 500 picture shows
    // at 100%.
    start(QSize(550, 500));
    EXPECT_EQ(w->controls().lblBiLi->text(), QStringLiteral("100%"));
    EXPECT_EQ(w->controls().imgShuYe->geometry(), QRect(0, 0, 400, 500));
    // At 100% the item's twips divide by 15: 600 / 15 = 40, 3000 / 15 = 200 and 900 / 15 = 60.
    EXPECT_EQ(w->regions().region(1)->geometry(), QRect(40, 40, 200, 60));

    w->resize(350, 500); // page area 200 wide: half the page each way
    // Both ratios are 0.5, so the label reads 0.5 x 0.5 = 25%; the layout follows the resize
    // later, hence the wait.
    ASSERT_TRUE(waitFor([&] { return w->controls().lblBiLi->text() == QStringLiteral("25%"); }, 5000));
    // The 200 x 250 picture is centred vertically at (500 - 250) / 2 = 125.
    EXPECT_EQ(w->controls().imgShuYe->geometry(), QRect(0, 125, 200, 250));
    // The region halves to 20, 100 and 30 and moves down with the page: 20 + 125 = 145.
    EXPECT_EQ(w->regions().region(1)->geometry(), QRect(20, 145, 100, 30));
    // Below 100% the bubble shows the hint to enlarge the window.
    EXPECT_EQ(mdlDialog::Bubble()->lblDialog->text(), QStringLiteral("放大窗口让书页更清楚！"));
}

TEST_F(Reader, StartUpSettingsFromAHandEditedFile)
{
    loadBook({readerPage("p", 1, 2, 2)}, {readerItem(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    // A hand-edited file can hold a non-numeric flag, an address and a large font size.
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("xianshitishi"), QStringLiteral("abc"));
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("tuichufangwen"), QStringLiteral("abc"));
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("zhuyewangzhi"), QStringLiteral("https://example.org/"));
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("tishizihao"), QStringLiteral("100"));
    start();
    // The non-numeric xianshitishi value still reads as true.
    EXPECT_TRUE(w->options().xianshitishi);
    // tishizihao 100 is applied to the bubble font as written.
    EXPECT_EQ(mdlDialog::Bubble()->fontSize(), 100);
    w->closeByProgram();
    EXPECT_TRUE(urls.isEmpty()); // only "选中" opens the home page
    // The window is destroyed here, inside the test body.
    w.reset();
}

TEST_F(Reader, WithoutASettingsFileNothingOpensAtExit)
{
    loadBook({readerPage("p", 1, 2, 2)}, {readerItem(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    start();
    // Without a settings file, the bubble font is 20, yidaolangdu is on and zhongwentishiweizhi is
    // off.
    EXPECT_EQ(mdlDialog::Bubble()->fontSize(), 20);
    EXPECT_TRUE(w->options().yidaolangdu);
    EXPECT_FALSE(w->options().zhongwentishiweizhi);
    w->closeByProgram();
    EXPECT_TRUE(urls.isEmpty()); // no home page address is set
    w.reset();
}

TEST_F(Reader, TheExitQuestionDecides)
{
    loadBook({readerPage("c", 1, 0, 0), readerPage("p", 2, 2, 3)}, {readerItem(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    start();
    // The jump box holds 7 without Return being pressed, and the address is written only after
    // start; both still take effect at exit.
    w->controls().txtTiaoYe->setText(QStringLiteral("7"));
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("zhuyewangzhi"), QStringLiteral("https://example.org/"));
    const QString diary = folder.file(QStringLiteral("xuexijilu/2024_03_15.txt"));
    QStringList asked;
    int answer = 1;
    // Every message box is answered here. The responder records message, buttons and caption
    // joined by '|' and returns answer, where 0 picks the first button and 1 the second.
    mdlMegBox::ScopedResponder responder([&](const mdlMegBox::Request &r) {
        asked << r.message + QLatin1Char('|') + r.buttons + QLatin1Char('|') + r.caption;
        return static_cast<qint16>(answer);
    });

    w->close(); // 取消
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(asked.size(), 1);
    // The question is asked once, with confirm and cancel buttons and the window caption.
    EXPECT_EQ(asked[0], QStringLiteral("你确定要退出吗？|^确定&^取消&@0#|小学英语点读"));
    // Cancelling writes no end-of-study record.
    EXPECT_FALSE(mdlFileBinText::ReadDayRecords(QStringLiteral("2024_03_15.txt")).contains(QStringLiteral("结束学习")));

    answer = 0; // 确定
    w->close();
    EXPECT_FALSE(w->isVisible());
    const QString records = mdlFileBinText::ReadDayRecords(QStringLiteral("2024_03_15.txt"));
    // Confirming writes both the start and the end records, each after a run of 82 asterisks.
    EXPECT_TRUE(records.contains(QString(82, QLatin1Char('*')) + QStringLiteral("开始学习")));
    EXPECT_TRUE(records.contains(QString(82, QLatin1Char('*')) + QStringLiteral("结束学习")));
    // yeshu keeps printed page 2, the one p was opened at, and tiaoye keeps the box's 7.
    EXPECT_EQ(mdlIniFile::ReadIniInt(QStringLiteral("shuye"), QStringLiteral("yeshu"), -1), 2);
    EXPECT_EQ(mdlIniFile::ReadIniInt(QStringLiteral("shuye"), QStringLiteral("tiaoye"), -1), 7);
    // The home page address is opened exactly once on exit.
    EXPECT_EQ(urls, QStringList{QStringLiteral("https://example.org/")});
    w.reset();
}

TEST_F(Reader, AClickOnTheSecondLineOfAGroupPlaysTheWholeGroupStretch)
{
    using namespace korvana::test;
    QTemporaryDir media;
    // Two-channel 44100 Hz speech is encoded as variable-bitrate MP3 and decoded again; the device
    // output is compared against that decoded audio.
    const QString speech = speechWav(media, QStringLiteral("unit"),
                                     QStringLiteral("Hello, I am Sam. What is your name? My name is Amy."), 44100, 2);
    const QByteArray mp3 = vbrMp3(media, speech);
    const Pcm ref = decodeMp3(mp3);
    // More than two seconds are needed so the stretch, which ends at 2.0 s, lies inside the audio.
    ASSERT_GT(ref.frames(), 44100 * 2);

    ItemRow first = readerItem(11, "p", 1, QRect(600, 600, 3000, 900), 0.5, 2.0);
    ItemRow second = readerItem(12, "p", 2, QRect(900, 1600, 3000, 900), 1.2, 1.6);
    // Both items share group 5: the first spans 0.5 to 2.0 s, the second only 1.2 to 1.6 s.
    first.group = 5;
    second.group = 5;
    first.english = QStringLiteral("Hello, I'm Sam.");
    second.english = QStringLiteral("What's your name?");
    first.chinese = QStringLiteral("你好，我是萨姆。你叫什么名字？");
    loadBook({readerPage("p", 1, 2, 2, QStringLiteral("U"))}, {first, second}, {AudioRow{QStringLiteral("U"), mp3}});

    // dev captures the output that is compared sample by sample at the end.
    DiskDevice dev;
    ASSERT_TRUE(dev.open());
    start();
    setOption(&ReaderOptions::yidaolangdu, false);
    ASSERT_EQ(w->regions().count(), 2);

    QSignalSpy ended(&w->stretchPlayer(), &modBass::StretchPlayer::ended);
    // Clicking the second line sets the group's whole stretch, which is the first item's 0.5 to
    // 2.0 s.
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, centre(2));
    EXPECT_FLOAT_EQ(modBass::state().DuanQiDian, 0.5f);
    EXPECT_FLOAT_EQ(modBass::state().DuanZhongDian, 2.0f);
    // Both lines framed while the group plays.
    ASSERT_EQ(w->regions().frames().size(), 3u);
    EXPECT_TRUE(w->regions().frames()[1]->isVisible());
    EXPECT_TRUE(w->regions().frames()[2]->isVisible());
    EXPECT_EQ(w->regions().frames()[1]->geometry(), w->regions().region(1)->geometry());
    EXPECT_EQ(w->regions().frames()[2]->geometry(), w->regions().region(2)->geometry());
    // The bubble of the second line shows the group's text at the first line.
    w->pointReading().regionHovered(2);
    EXPECT_EQ(w->controls().picWeiZhi->geometry(), w->regions().region(1)->geometry());
    EXPECT_EQ(mdlDialog::Bubble()->lblDialog->text(), QStringLiteral("你好，我是萨姆。你叫什么名字？\nHello, I'm Sam."));

    ASSERT_TRUE(waitFor([&] { return ended.count() > 0; }));
    // When playback ends, the group's frames are hidden.
    EXPECT_FALSE(w->regions().frames()[1]->isVisible());
    bass::diag::Trace trace;
    ASSERT_TRUE(bass::diag::ChannelTrace(modBass::state().hDanYuanYinPin, &trace));
    // Waiting until 8192 frames past the stretch's end have been mixed lets anything played after
    // it reach the capture.
    waitFor([&] { return bass::diag::FramesMixed() > trace.endDeviceFrame + 8192; });
    dev.close();

    // The device got exactly 0.5 s .. 2.0 s of the unit audio, and nothing else.
    std::vector<float> expected;
    // 0.5 s and 2.0 s at 44100 Hz are frames 22050 and 88200. Samples are interleaved, so channel
    // c of frame f sits at f x 2 + c.
    for (std::int64_t f = 22050; f < 88200; ++f)
        for (int c = 0; c < 2; ++c)
            expected.push_back(static_cast<float>(ref.samples[static_cast<size_t>(f * 2 + c)]) * kLsb);
    // 88200 - 22050 = 66150 frames were played, no more and no fewer.
    EXPECT_EQ(trace.endDeviceFrame - trace.firstDeviceFrame, 88200 - 22050);
    // Outside that span the capture must be silent, and inside it each sample must lie within two
    // 16-bit steps of the reference.
    expectOnlyThis(dev, trace.firstDeviceFrame, expected, 2 * kLsb);
}

TEST_F(Reader, FullScreenOnTheButtonAndOnMaximising)
{
    loadBook({readerPage("p", 1, 2, 2)}, {readerItem(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    start();
    const QString title = w->windowTitle();
    EXPECT_EQ(title, QStringLiteral("小学英语点读 [1.0.00]"));

    // Full screen empties the title, relabels the button and starts it blinking in red.
    QTest::mouseClick(w->controls().cmdQuanPing, Qt::LeftButton);
    EXPECT_TRUE(w->isFullScreen());
    EXPECT_EQ(w->controls().cmdQuanPing->text(), QStringLiteral("窗口"));
    EXPECT_EQ(w->windowTitle(), QString());
    EXPECT_EQ(w->controls().cmdQuanPing->faceColor(), QColor(255, 0, 0));
    EXPECT_TRUE(w->layout().isBlinking());
    // The button blinks for 19 ticks and ends in its normal colour.
    int ticks = 0;
    // The cap of 40 ends the loop should blinking never stop; 19 ticks are expected.
    while (w->layout().isBlinking() && ticks < 40) {
        w->layout().blinkTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 19);
    EXPECT_EQ(w->controls().cmdQuanPing->faceColor(), QColor(122, 192, 221));

    QTest::mouseClick(w->controls().cmdQuanPing, Qt::LeftButton);
    EXPECT_FALSE(w->isFullScreen());
    EXPECT_EQ(w->controls().cmdQuanPing->text(), QStringLiteral("全屏"));
    EXPECT_EQ(w->windowTitle(), title);

    // Maximising by the title bar means full screen.
    w->showMaximized();
    // The switch to full screen follows the maximise later, so the button text is awaited.
    ASSERT_TRUE(waitFor([&] { return w->controls().cmdQuanPing->text() == QStringLiteral("窗口"); }, 5000));
    EXPECT_TRUE(w->isFullScreen());
    // The last click leaves full screen again.
    QTest::mouseClick(w->controls().cmdQuanPing, Qt::LeftButton);
}

TEST_F(Reader, JumpItemsListenerControlsAndTheStopPicture)
{
    ItemRow jump = readerItem(2, "c", 2, QRect(600, 2000, 3000, 900), 0, 0);
    jump.action = QStringLiteral("跳转书页");
    jump.jumpTo = 11.6; // taken to the nearest whole page: 12
    // A jump item has no stretch, so its start and end are null.
    jump.start = QVariant();
    jump.end = QVariant();
    loadBook({readerPage("c", 1, 0, 0, QStringLiteral("U")), readerPage("e", 2, 12, 12, QStringLiteral("U"))},
             {readerItem(1, "c", 1, QRect(600, 600, 3000, 900), 0.1, 0.9), jump}, {AudioRow{QStringLiteral("U"), toneWav(440)}});
    // yeshu 0 makes start open c, which carries printed page 0.
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("yeshu"), QStringLiteral("0"));
    start();
    setOption(&ReaderOptions::yidaolangdu, false);
    ASSERT_EQ(key(), QStringLiteral("c"));
    ASSERT_EQ(w->regions().count(), 2);
    // Ordinary items get the play cursor, and jump items get the jump cursor.
    EXPECT_EQ(w->regions().region(1)->cursorKind(), korvana::reader::RegionWidget::CursorKind::Play);
    EXPECT_EQ(w->regions().region(2)->cursorKind(), korvana::reader::RegionWidget::CursorKind::Jump);

    // Playing: the stop picture and the progress bar show; stopping hides them and the frames.
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, centre(1));
    EXPECT_TRUE(w->stretchPlayer().isPlaying());
    // The stop picture appears after playback starts, so it is awaited.
    ASSERT_TRUE(waitFor([&] { return w->controls().imgSound[0]->isVisible(); }, 5000));
    EXPECT_FALSE(w->controls().imgSound[1]->isVisible());
    EXPECT_TRUE(w->regions().frames()[0]->isVisible());
    // Clicking the stop picture stops playback and swaps the two pictures back.
    QTest::mouseClick(w->controls().imgSound[0], Qt::LeftButton);
    EXPECT_FALSE(w->stretchPlayer().isPlaying());
    EXPECT_FALSE(w->controls().imgSound[0]->isVisible());
    EXPECT_TRUE(w->controls().imgSound[1]->isVisible());
    EXPECT_FALSE(w->regions().frames()[0]->isVisible());

    // Volume and speed: left down, right up, middle back to 100, within their limits.
    struct Press
    {
        QLabel *label;
        Qt::MouseButton button;
        int times;
        const char *shows;
    };
    // Right raises and left lowers. The volume stays at 100 on a right press and ends at 30 after
    // twenty left presses. The speed stops at 170 after twenty right presses, and one left press
    // takes it to 165, a step of 5.
    for (const Press &p : {Press{w->controls().lblYinLiang, Qt::RightButton, 1, "100"}, Press{w->controls().lblYinLiang, Qt::LeftButton, 20, "30"},
                           Press{w->controls().lblYinLiang, Qt::MiddleButton, 1, "100"}, Press{w->controls().lblYuSu, Qt::RightButton, 20, "170"},
                           Press{w->controls().lblYuSu, Qt::LeftButton, 1, "165"}, Press{w->controls().lblYuSu, Qt::MiddleButton, 1, "100"}}) {
        for (int i = 0; i < p.times; ++i)
            QTest::mouseClick(p.label, p.button);
        EXPECT_EQ(p.label->text(), QString::fromLatin1(p.shows)) << p.label->objectName().toStdString();
    }

    // A jump item turns to the printed page it names.
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, centre(2));
    // 11.6 rounds to 12, the printed page of e.
    EXPECT_EQ(key(), QStringLiteral("e"));
}

TEST_F(Reader, APageWhosePictureIsBrokenKeepsThePictureBeforeButGetsItsRegions)
{
    PageRow broken = readerPage("x", 2, 4, 4);
    // These bytes do not decode as an image.
    broken.picture = QByteArray("not a picture at all");
    loadBook({readerPage("p", 1, 2, 2), broken}, {readerItem(1, "x", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    start();
    // The cache key identifies the pixmap shown, so an unchanged key means the old picture stays.
    const qint64 before = w->controls().imgShuYe->pixmap().cacheKey();
    ASSERT_FALSE(w->controls().imgShuYe->pixmap().isNull());
    QTest::mouseClick(w->controls().cmdFanYe[1], Qt::LeftButton);
    EXPECT_EQ(key(), QStringLiteral("x"));
    EXPECT_EQ(w->controls().imgShuYe->pixmap().cacheKey(), before);
    // The regions still follow the new page's item.
    EXPECT_EQ(w->regions().count(), 1);
}

TEST_F(Reader, ZoomFollowsThePageShown)
{
    // The design size is that of the first page (400 x 500 px); the second page is a spread
    // twice as wide, drawn at the design size and so at half its width.
    PageRow spread = readerPage("s", 2, 2, 3);
    // right = 12000 twips makes the spread twice as wide as the other pages.
    spread.right = 12000;
    loadBook({readerPage("p", 1, 1, 1), spread, readerPage("q", 3, 4, 4)},
             {readerItem(1, "s", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    start(); // reopens printed page 2: the spread
    ASSERT_EQ(key(), QStringLiteral("s"));
    // A width ratio of 0.5 times a height ratio of 1 gives 50%.
    EXPECT_EQ(w->controls().lblBiLi->text(), QStringLiteral("50%"));
    // Only x shrinks: 40 / 2 = 20 and 200 / 2 = 100, while y 40 and height 60 stay.
    EXPECT_EQ(w->regions().region(1)->geometry(), QRect(20, 40, 100, 60));

    QTest::mouseClick(w->controls().cmdFanYe[1], Qt::LeftButton);
    // Page q has the design size, so the label returns to 100%.
    EXPECT_EQ(w->controls().lblBiLi->text(), QStringLiteral("100%"));
    QTest::mouseClick(w->controls().cmdFanYe[0], Qt::LeftButton);
    EXPECT_EQ(w->controls().lblBiLi->text(), QStringLiteral("50%"));
    // Back below 100%, the enlarge-window hint shows again.
    EXPECT_EQ(mdlDialog::Bubble()->lblDialog->text(), QStringLiteral("放大窗口让书页更清楚！"));
}

TEST_F(Reader, TheParentsButtonOpensTheViewerInTheReadersPlaceAndClosingBringsTheReaderBack)
{
    loadBook({readerPage("p", 1, 2, 2)}, {readerItem(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    start();
    // frameGeometry includes the window frame, and it is the place the viewer must take.
    const QRect place = w->frameGeometry();
    QTest::mouseClick(w->controls().cmdXueXiJiLu, Qt::LeftButton);
    QPointer<frmXueXiJiLu> viewer = korvana::records::OpenedStudyRecordViewer();
    ASSERT_TRUE(viewer);
    // The reader hides while the viewer is open.
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->frameGeometry(), place);
    // Closing the viewer shows the reader again, and the QPointer turns null once the viewer is
    // deleted.
    viewer->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(waitFor([&] { return viewer.isNull(); }, 5000)); // unloaded on close
}
