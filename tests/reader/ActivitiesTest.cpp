// Full reading and the listening and recognition tests, offscreen, on a fake clock.
#include "ReaderFixture.h"

#include "audio/AudioLibrary.h"
#include "audio/StretchPlayer.h"
#include "reader/FullReading.h"
#include "reader/PageTest.h"
#include "reader/ReaderControls.h"
#include "records/frmXueXiJiLu.h"
#include "ui/PushButton.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include <functional>

using korvana::test::AudioRow;
using korvana::test::DiskDevice;
using korvana::test::ItemRow;
using korvana::test::readerItem;
using korvana::test::readerPage;
using korvana::test::toneSequenceWav;
using korvana::test::waitFor;

namespace {

class Activities : public korvana::test::ReaderFixture
{
protected:
    // Items 0.5 s each at 440, 660, 880 and 990 Hz in one unit track after half a second
    // of silence (a stretch starting at 0 makes no region): a jump item first, then A, a
    // two-line group G1/G2, and B.
    void loadReadingPage()
    {
        ItemRow jump = readerItem(1, "p", 1, QRect(600, 300, 3000, 600), 0, 0);
        jump.action = QStringLiteral("跳转书页");
        jump.jumpTo = 9;
        ItemRow a = readerItem(2, "p", 2, QRect(600, 1200, 3000, 600), 0.5, 1.0);
        ItemRow g1 = readerItem(3, "p", 3, QRect(600, 2100, 3000, 600), 1.0, 1.5);
        ItemRow g2 = readerItem(4, "p", 4, QRect(600, 3000, 3000, 600), 1.5, 2.0);
        ItemRow b = readerItem(5, "p", 5, QRect(600, 3900, 3000, 600), 2.0, 2.5);
        g1.group = 7;
        g2.group = 7;
        loadBook({readerPage("p", 1, 2, 2, QStringLiteral("U")), readerPage("q", 2, 9, 9)}, {jump, a, g1, g2, b},
                 {AudioRow{QStringLiteral("U"), toneSequenceWav({0, 440, 660, 880, 990}, 0.5)}});
    }

    void setPause(int seconds, bool repeat)
    {
        ReaderOptions o = w->options();
        o.quandutingdun = seconds;
        o.quanduofanfu = repeat;
        o.yidaolangdu = false;
        w->setOptions(o);
    }

    int current() { return w->pointReading().currentRegion(); }
    QString caption() const { return w->controls().cmdQuanDu->text(); }
};

// The tones heard on the device, one entry per sounding run, from zero crossings.
std::vector<int> tonesHeard(const DiskDevice &dev)
{
    std::vector<int> tones;
    std::int64_t runStart = -1;
    std::int64_t crossings = 0;
    std::int64_t quiet = 0;
    float last = 0;
    for (std::int64_t f = 0; f < dev.frames(); ++f) {
        const float s = dev.sample(f, 0);
        const bool sounding = std::abs(s) > 1e-4f;
        if (sounding && runStart < 0) {
            runStart = f;
            crossings = 0;
        }
        quiet = sounding ? 0 : quiet + 1;
        if (runStart >= 0 && ((s > 0) != (last > 0)))
            ++crossings;
        last = s;
        // A run ends after 20 ms of silence (a sine's own zero crossings are far shorter).
        if (runStart >= 0 && (quiet > 882 || f + 1 == dev.frames())) {
            const double seconds = static_cast<double>(f - quiet - runStart) / 44100.0;
            if (seconds > 0.1)
                tones.push_back(static_cast<int>(std::lround(static_cast<double>(crossings) / 2.0 / seconds / 10.0) * 10));
            runStart = -1;
        }
    }
    return tones;
}

} // namespace

TEST_F(Activities, FullReadingReadsEachItemOnceInOrderFromTheFirstThatPlays)
{
    loadReadingPage();
    DiskDevice dev;
    ASSERT_TRUE(dev.open());
    start();
    setPause(0, false);
    QSignalSpy finished(&w->fullReading(), &korvana::reader::FullReading::finished);
    QSignalSpy played(w.get(), &frmXiaoXueEn::itemHandedOver);
    QTest::mouseClick(w->controls().cmdQuanDu, Qt::LeftButton);
    EXPECT_EQ(caption(), QStringLiteral("停止"));
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 20000));
    EXPECT_EQ(caption(), QStringLiteral("全读"));
    EXPECT_EQ(key(), QStringLiteral("p")); // the jump item before the first played item was passed over
    std::vector<qlonglong> ids;
    for (const QList<QVariant> &args : played)
        ids.push_back(args[0].value<korvana::reader::ItemInfo>().id);
    EXPECT_EQ(ids, (std::vector<qlonglong>{2, 3, 5}));
    QTest::qWait(300);
    dev.close();
    // 880 Hz is the second line of the group, whose own stretch is never played.
    EXPECT_EQ(tonesHeard(dev), (std::vector<int>{440, 660, 990}));
}

TEST_F(Activities, TheSlotRunsFromTheItemsStartOnTheFakeClock)
{
    loadReadingPage();
    start();
    setPause(5, true);
    QTest::mouseClick(w->controls().cmdQuanDu, Qt::LeftButton);
    ASSERT_EQ(current(), 2);
    // A 2-second item: ended at 2 s, the next starts at 5 s from the item's start.
    w->stretchPlayer().stop();
    clock.advanceMs(2000);
    w->fullReading().tick();
    EXPECT_EQ(current(), 2);
    clock.advanceMs(2999);
    w->fullReading().tick();
    EXPECT_EQ(current(), 2);
    clock.advanceMs(1);
    w->fullReading().tick();
    EXPECT_EQ(current(), 3); // the group's first line
    // An 8-second item: the next starts at the first tick after it ends; the group's
    // second line is skipped.
    clock.advanceMs(8000);
    w->stretchPlayer().stop();
    w->fullReading().tick();
    EXPECT_EQ(current(), 5);
    // Repeating: after the last item the first one that plays comes again (not the jump
    // item before it), with no effect.
    QSignalSpy finished(&w->fullReading(), &korvana::reader::FullReading::finished);
    clock.advanceMs(5000);
    w->stretchPlayer().stop();
    w->fullReading().tick();
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(caption(), QStringLiteral("停止"));
    // The speaker picture stops it.
    QTest::mouseClick(w->controls().imgSound[0], Qt::LeftButton);
    EXPECT_EQ(caption(), QStringLiteral("全读"));
    EXPECT_FALSE(w->stretchPlayer().isPlaying());
}

TEST_F(Activities, RepeatingAPageThatIsOneSentenceGroupReadsTheGroupAgain)
{
    ItemRow g1 = readerItem(1, "p", 1, QRect(600, 600, 3000, 600), 0.5, 1.0);
    ItemRow g2 = readerItem(2, "p", 2, QRect(600, 1500, 3000, 600), 1.0, 1.5);
    g1.group = 3;
    g2.group = 3;
    loadBook({readerPage("p", 1, 2, 2, QStringLiteral("U"))}, {g1, g2},
             {AudioRow{QStringLiteral("U"), toneSequenceWav({0, 440, 660}, 0.5)}});
    start();
    setPause(0, true);
    QSignalSpy played(w.get(), &frmXiaoXueEn::itemHandedOver);
    QTest::mouseClick(w->controls().cmdQuanDu, Qt::LeftButton);
    w->stretchPlayer().stop();
    w->fullReading().tick(); // ends within the tick
    EXPECT_EQ(played.count(), 2);
    EXPECT_EQ(current(), 1);
}

TEST_F(Activities, AJumpItemAfterTheFirstItemThatPlaysEndsThePassLikeThePagesEnd)
{
    // A jump item before the first item that plays, A, B, and a jump item closing the
    // reading order: reading never leaves the page.
    const auto jumpItem = [](int id, int order, int top) {
        ItemRow jump = readerItem(id, "p", order, QRect(600, top, 3000, 600), 0, 0);
        jump.action = QStringLiteral("跳转书页");
        jump.jumpTo = 9;
        return jump;
    };
    loadBook({readerPage("p", 1, 2, 2, QStringLiteral("U")), readerPage("q", 2, 9, 9)},
             {jumpItem(1, 1, 300), readerItem(2, "p", 2, QRect(600, 1200, 3000, 600), 0.5, 1.0),
              readerItem(3, "p", 3, QRect(600, 2100, 3000, 600), 1.0, 1.5), jumpItem(4, 4, 3000)},
             {AudioRow{QStringLiteral("U"), toneSequenceWav({0, 440, 660}, 0.5)}});
    start();
    struct Case
    {
        bool repeat;
        int regionAfterB; // where reading stands after the tick that meets the closing jump
        const char *caption;
        int finished;     // passes ended with the completion effect
    };
    for (const Case &c : {Case{false, 3, "全读", 1}, Case{true, 2, "停止", 0}}) {
        setPause(1, c.repeat);
        QSignalSpy finished(&w->fullReading(), &korvana::reader::FullReading::finished);
        QTest::mouseClick(w->controls().cmdQuanDu, Qt::LeftButton);
        ASSERT_EQ(current(), 2) << c.repeat;
        w->stretchPlayer().stop();
        clock.advanceMs(1000);
        w->fullReading().tick();
        ASSERT_EQ(current(), 3) << c.repeat;
        w->stretchPlayer().stop();
        clock.advanceMs(1000);
        w->fullReading().tick();
        EXPECT_EQ(key(), QStringLiteral("p")) << c.repeat;
        EXPECT_EQ(current(), c.regionAfterB) << c.repeat;
        EXPECT_EQ(caption(), QString::fromUtf8(c.caption)) << c.repeat;
        EXPECT_EQ(finished.count(), c.finished) << c.repeat;
        if (w->isFullReading())
            QTest::mouseClick(w->controls().cmdQuanDu, Qt::LeftButton);
    }
}

TEST_F(Activities, TheFramesFollowTheItemThroughALayoutPassDuringThePause)
{
    loadReadingPage();
    start();
    setPause(5, false);
    QTest::mouseClick(w->controls().cmdQuanDu, Qt::LeftButton);
    w->stretchPlayer().stop();
    clock.advanceMs(5000);
    w->fullReading().tick();
    ASSERT_EQ(current(), 3); // the group's first line; the group is framed line by line
    // Its stretch has ended; the pause is not over when the window changes size.
    w->stretchPlayer().stop();
    clock.advanceMs(1000);
    w->fullReading().tick();
    ASSERT_EQ(current(), 3);
    const QRect before = w->regions().region(3)->geometry();
    w->resize(w->size() - QSize(100, 100));
    QCoreApplication::processEvents();
    w->layout().layoutPass();
    ASSERT_NE(w->regions().region(3)->geometry(), before);

    const auto &frames = w->regions().frames();
    EXPECT_TRUE(w->regions().framesShown());
    EXPECT_EQ(frames[0]->geometry(), w->regions().region(3)->geometry());
    ASSERT_EQ(frames.size(), 3u);
    for (const int line : {1, 2}) {
        EXPECT_TRUE(frames[static_cast<size_t>(line)]->isVisible()) << line;
        EXPECT_TRUE(w->regions().region(2 + line)->geometry().contains(frames[static_cast<size_t>(line)]->geometry().center()))
            << line;
    }
}

TEST_F(Activities, StoppingDuringAnItemSilencesItAtOnce)
{
    ItemRow longItem = readerItem(1, "p", 1, QRect(600, 600, 3000, 600), 0.1, 3.0);
    loadBook({readerPage("p", 1, 2, 2, QStringLiteral("U"))}, {longItem},
             {AudioRow{QStringLiteral("U"), toneSequenceWav({440, 440, 440}, 1.0)}});
    DiskDevice dev;
    ASSERT_TRUE(dev.open());
    start();
    setPause(1, false);
    QTest::mouseClick(w->controls().cmdQuanDu, Qt::LeftButton);
    ASSERT_TRUE(waitFor([] { return bass::diag::FramesMixed() > 44100 / 2; }, 10000));
    QTest::mouseClick(w->controls().cmdQuanDu, Qt::LeftButton); // 停止
    const std::int64_t stoppedAt = bass::diag::FramesMixed();
    EXPECT_EQ(caption(), QStringLiteral("全读"));
    waitFor([&] { return bass::diag::FramesMixed() > stoppedAt + 44100; }, 10000);
    dev.close();
    // At most the buffer being mixed at the stop still carries the item.
    for (std::int64_t f = stoppedAt + 2048; f < dev.frames(); ++f)
        ASSERT_EQ(dev.sample(f, 0), 0.0f) << "frame " << f;
}

namespace {

class Tests : public korvana::test::ReaderFixture
{
protected:
    // Five askable items on printed pages 12 and 13, and one that may not be asked.
    void loadTestPage()
    {
        std::vector<ItemRow> rows;
        for (int i = 1; i <= 6; ++i) {
            ItemRow r = readerItem(i, "p", i, QRect(600, 300 + 1100 * (i - 1), 3000, 600), 0.1 * i, 0.1 * i + 0.05);
            r.english = QStringLiteral("Sentence %1.").arg(i);
            r.chinese = QStringLiteral("句子%1。").arg(i);
            r.listening = i <= 5 ? QStringLiteral("可以选择") : QString();
            rows.push_back(r);
        }
        loadBook({readerPage("p", 1, 12, 13, QStringLiteral("U"))}, rows,
                 {AudioRow{QStringLiteral("U"), korvana::test::toneWav(440)}});
    }

    korvana::reader::PageTest &test() { return w->pageTest(); }
    QString counters() const
    {
        QString s;
        for (QLabel *l : w->controls().lblDuiCuo)
            s += l->text() + QLatin1Char('|');
        return s;
    }
    void answer(int region) { QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, centre(region)); }
    int someWrongRegion() const
    {
        const int q = w->pageTest().questionRegion();
        return q == 1 ? 2 : 1;
    }
    QString diary() const { return mdlFileBinText::ReadDayRecords(QStringLiteral("2024_03_15.txt")); }
};

} // namespace

TEST_F(Tests, AListeningTestWithWrongAnswersAHintAndTheSummary)
{
    loadTestPage();
    start();
    setOption(&ReaderOptions::yidaolangdu, false);
    QTest::mouseClick(w->controls().cmdTingLi[0], Qt::LeftButton);
    EXPECT_FALSE(w->controls().cmdTingLi[0]->isEnabled());
    EXPECT_TRUE(w->controls().cmdTingLiTingZhi->isEnabled());
    EXPECT_EQ(w->controls().cmdTingLiChongDu->text(), QStringLiteral("重读"));
    EXPECT_EQ(counters(), QStringLiteral("0个选对|0个选错|共5个|0次提示|"));
    const int first = test().questionRegion();
    ASSERT_GE(first, 1);
    ASSERT_LE(first, 5);
    EXPECT_TRUE(w->stretchPlayer().isPlaying()); // the question is read aloud
    EXPECT_EQ(w->regions().region(6)->cursorKind(), korvana::reader::RegionWidget::CursorKind::Choose);

    // Three wrong answers: counted, the question stays and is read again after each sound.
    QSignalSpy read(w.get(), &frmXiaoXueEn::itemHandedOver);
    for (int i = 1; i <= 3; ++i) {
        answer(someWrongRegion());
        EXPECT_EQ(w->controls().lblDuiCuo[1]->text(), QStringLiteral("%1次选错").arg(i));
        EXPECT_TRUE(waitFor([&] { return read.count() == i; }, 5000)) << i;
        EXPECT_EQ(read.last()[0].value<korvana::reader::ItemInfo>().english, QStringLiteral("Sentence %1.").arg(first));
        EXPECT_EQ(test().questionRegion(), first);
    }
    test().hint();
    // Right answers to all five; a second click on an answered question changes nothing.
    QSet<int> asked;
    for (int n = 1; n <= 5; ++n) {
        const int q = test().questionRegion();
        ASSERT_FALSE(asked.contains(q)) << "asked twice: " << q;
        asked.insert(q);
        answer(q);
        answer(q);
        EXPECT_EQ(w->controls().lblDuiCuo[0]->text(), QStringLiteral("%1个选对").arg(n));
        // After the sound, the next question (a new one) or the end of the test.
        ASSERT_TRUE(waitFor([&] { return test().questionRegion() != q; }, 5000));
    }
    // The fifth right answer ended the test: summary, score, and the viewer opened.
    EXPECT_TRUE(w->controls().cmdTingLi[0]->isEnabled());
    EXPECT_FALSE(w->controls().cmdTingLiTingZhi->isEnabled());
    EXPECT_EQ(w->controls().cmdTingLiChongDu->text(), QStringLiteral("重复"));
    const QString records = diary();
    EXPECT_TRUE(records.contains(QStringLiteral("开始测试（听力），第12页～第13页")));
    EXPECT_EQ(records.count(QStringLiteral("答错了：应选 Sentence %1.，错选了 ").arg(first)), 3);
    EXPECT_TRUE(records.contains(QStringLiteral("提示了，提示内容：Sentence %1.").arg(first)));
    EXPECT_EQ(records.count(QStringLiteral("答对了：")), 5);
    // (5 - 0.3) / 8 = 58.75 %.
    EXPECT_TRUE(records.contains(QStringLiteral(
        "停止测试（听力）,全部完成。第12页～第13页。本次累计：共5个，5个选对，3次选错，1次提示；分数：59%")))
        << records.toStdString();
    EXPECT_TRUE(records.contains(QString(90, QLatin1Char('='))));
    EXPECT_TRUE(korvana::records::OpenedStudyRecordViewer() != nullptr);
    korvana::records::OpenedStudyRecordViewer()->close();
}

TEST_F(Tests, StoppingAfterTwoOfFiveAndAPageWithNothingToAsk)
{
    loadTestPage();
    start();
    setOption(&ReaderOptions::yidaolangdu, false);
    QTest::mouseClick(w->controls().cmdTingLi[1], Qt::LeftButton); // recognition
    EXPECT_EQ(w->controls().cmdTingLiChongDu->text(), QStringLiteral("重看"));
    EXPECT_FALSE(w->stretchPlayer().isPlaying()); // the Chinese is shown, nothing read
    for (int n = 0; n < 2; ++n) {
        const int q = test().questionRegion();
        answer(q);
        ASSERT_TRUE(waitFor([&] { return test().questionRegion() != q; }, 5000));
    }
    QTest::mouseClick(w->controls().cmdTingLiTingZhi, Qt::LeftButton);
    EXPECT_TRUE(diary().contains(QStringLiteral(
        "停止测试（认知）,没有全部完成。第12页～第13页。本次累计：共5个，2个选对，0个选错，0次提示；分数：100%")));
    EXPECT_EQ(korvana::records::OpenedStudyRecordViewer(), nullptr);
    EXPECT_EQ(w->regions().region(1)->cursorKind(), korvana::reader::RegionWidget::CursorKind::Play);

    // A page change ends a running test; a page with nothing to ask stops at once, with no
    // opening rule and no score.
    QTest::mouseClick(w->controls().cmdTingLi[0], Qt::LeftButton);
    ASSERT_TRUE(w->controls().cmdTingLiTingZhi->isEnabled());
    w->muShuYeGengHuan(QStringLiteral("p"));
    EXPECT_FALSE(w->controls().cmdTingLiTingZhi->isEnabled());
    EXPECT_EQ(counters(), QStringLiteral("0个选对|0个选错|共0个|0次提示|"));
}

TEST_F(Tests, APageWithNothingToAskStopsAtOnce)
{
    loadBook({readerPage("p", 1, 4, 4, QStringLiteral("U"))}, {readerItem(1, "p", 1, QRect(600, 600, 3000, 600), 0.1, 0.2)},
             {AudioRow{QStringLiteral("U"), korvana::test::toneWav(440)}});
    start();
    ASSERT_TRUE(w->controls().cmdTingLi[0]->isEnabled());
    QTest::mouseClick(w->controls().cmdTingLi[0], Qt::LeftButton);
    EXPECT_TRUE(w->controls().cmdTingLi[0]->isEnabled());
    const QString records = diary();
    EXPECT_FALSE(records.contains(QString(90, QLatin1Char('-'))));
    EXPECT_TRUE(records.contains(QStringLiteral("第4页～第4页。本次累计：共0个，0个选对，0个选错，0次提示；")));
    EXPECT_FALSE(records.contains(QStringLiteral("分数")));
}

TEST_F(Tests, APageChangeEndsTheTestOnThePageThatWasTested)
{
    // The contents (page 0), pages 10-11, the tested pages 12-13 and page 14.
    std::vector<ItemRow> rows;
    for (int i = 1; i <= 3; ++i) {
        ItemRow r = readerItem(i, "t", i, QRect(600, 300 + 1100 * (i - 1), 3000, 600), 0.1 * i, 0.1 * i + 0.05);
        r.english = QStringLiteral("Sentence %1.").arg(i);
        r.listening = QStringLiteral("可以选择");
        rows.push_back(r);
    }
    loadBook({readerPage("c", 1, 0, 0, QStringLiteral("U")), readerPage("a", 2, 10, 11, QStringLiteral("U")),
              readerPage("t", 3, 12, 13, QStringLiteral("U")), readerPage("z", 4, 14, 14, QStringLiteral("U"))},
             rows, {AudioRow{QStringLiteral("U"), korvana::test::toneWav(440)}});
    start();
    setOption(&ReaderOptions::yidaolangdu, false);
    const korvana::reader::ReaderControls &c = w->controls();
    struct Case
    {
        const char *button;
        std::function<void()> press;
        const char *shown; // the page shown after it
    };
    const Case cases[] = {
        {"上一页", [&] { QTest::mouseClick(c.cmdFanYe[0], Qt::LeftButton); }, "a"},
        {"下一页", [&] { QTest::mouseClick(c.cmdFanYe[1], Qt::LeftButton); }, "z"},
        {"跳页",
         [&] {
             c.txtTiaoYe->setText(QStringLiteral("14"));
             QTest::mouseClick(c.cmdTiaoYe, Qt::LeftButton);
         },
         "z"},
        {"目录", [&] { QTest::mouseClick(c.cmdMuLu, Qt::LeftButton); }, "c"},
    };
    int stops = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.button);
        ASSERT_TRUE(waitFor([&] { return c.cmdFanYe[0]->isEnabled() && c.cmdFanYe[1]->isEnabled(); }, 5000));
        ASSERT_EQ(w->TiaoDaoYe(12), 1);
        ASSERT_EQ(key(), QStringLiteral("t"));
        QTest::mouseClick(c.cmdTingLi[0], Qt::LeftButton);
        ASSERT_TRUE(c.cmdTingLiTingZhi->isEnabled());
        k.press();
        EXPECT_EQ(key(), QString::fromUtf8(k.shown));
        EXPECT_FALSE(c.cmdTingLiTingZhi->isEnabled());
        const QStringList summaries = diary().split(QLatin1Char('\n')).filter(QStringLiteral("停止测试（听力）"));
        ASSERT_EQ(summaries.size(), ++stops);
        EXPECT_TRUE(summaries.back().contains(QStringLiteral("）,没有全部完成。第12页～第13页。本次累计：共3个，")))
            << summaries.back().toStdString();
    }
}

TEST_F(Tests, ASoundFromBeforeTheTestDrawsNoQuestion)
{
    loadTestPage();
    QDir(folder.path()).mkpath(QStringLiteral("xiaoguo"));
    korvana::test::writeFile(folder.file(QStringLiteral("xiaoguo/连续答对1.wav")), korvana::test::toneWav(500));
    start();
    setOption(&ReaderOptions::yidaolangdu, false);
    // A right answer's one-second sound, and within it 停止 and a new test.
    QTest::mouseClick(w->controls().cmdTingLi[0], Qt::LeftButton);
    answer(test().questionRegion());
    ASSERT_EQ(w->controls().lblDuiCuo[0]->text(), QStringLiteral("1个选对"));
    QTest::mouseClick(w->controls().cmdTingLiTingZhi, Qt::LeftButton);
    QTest::mouseClick(w->controls().cmdTingLi[0], Qt::LeftButton);
    const int question = test().questionRegion();
    ASSERT_GE(question, 1);
    QTest::qWait(1500); // the old sound has ended
    EXPECT_EQ(test().questionRegion(), question);
    // The new test runs to its end: every question once, each answered right.
    for (int n = 1; n <= 5; ++n) {
        const int q = test().questionRegion();
        ASSERT_GE(q, 1) << n;
        answer(q);
        if (n < 5) {
            ASSERT_TRUE(waitFor([&] { return test().questionRegion() != q; }, 5000)) << n;
        }
    }
    ASSERT_TRUE(waitFor([&] { return !w->controls().cmdTingLiTingZhi->isEnabled(); }, 5000));
    EXPECT_TRUE(diary().contains(QStringLiteral("停止测试（听力）,全部完成。第12页～第13页。本次累计：共5个，5个选对，0个选错，0次提示；分数：100%")));
    if (frmXueXiJiLu *v = korvana::records::OpenedStudyRecordViewer())
        v->close();
}
