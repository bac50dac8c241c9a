// The reader with the windows around it, wired as the program wires them, offscreen on a
// small book: what segmented reading shows and plays as the pupil clicks, turns pages and
// reads sections.

#include "ReaderFixture.h"

#include "app/ProgramWindows.h"
#include "audio/AudioLibrary.h"
#include "audio/StretchPlayer.h"
#include "audio/modBassRec.h"
#include "speaking/SectionPlayer.h"
#include "speaking/Waveform.h"
#include "speaking/frmFenDuanLangDu.h"
#include "ui/PushButton.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace korvana::test;

namespace {

// Page a reads track U1, pages b and c share track U2: tones of 1.5 s, silence before the
// first (an item starting at 0 s has no stretch).
constexpr double kToneSeconds = 1.5;

class ProgramWindowsTest : public ReaderFixture
{
protected:
    void SetUp() override
    {
        ReaderFixture::SetUp();
        ItemRow one = readerItem(1, "a", 1, QRect(600, 600, 3000, 900), 1.5, 3.0);
        one.english = QStringLiteral("One.");
        one.chinese = QStringLiteral("一。");
        ItemRow two = readerItem(2, "a", 2, QRect(600, 1800, 3000, 900), 4.5, 5.5);
        two.english = QStringLiteral("Two.");
        ItemRow three = readerItem(3, "b", 1, QRect(600, 600, 3000, 900), 1.5, 3.0);
        three.english = QStringLiteral("Three.");
        ItemRow four = readerItem(4, "c", 1, QRect(600, 600, 3000, 900), 3.0, 4.5);
        four.english = QStringLiteral("Four.");
        loadBook({readerPage("a", 1, 2, 2, QStringLiteral("U1")), readerPage("b", 2, 3, 3, QStringLiteral("U2")),
                  readerPage("c", 3, 4, 4, QStringLiteral("U2"))},
                 {one, two, three, four},
                 {AudioRow{QStringLiteral("U1"), toneSequenceWav({0, 440, 0, 660}, kToneSeconds)},
                  AudioRow{QStringLiteral("U2"), toneSequenceWav({0, 550, 770}, kToneSeconds)}});
        start();
        ASSERT_EQ(key(), QStringLiteral("a"));
        windows = std::make_unique<ProgramWindows>(*w);
        segmented = w->findChild<frmFenDuanLangDu *>();
        ASSERT_NE(segmented, nullptr);
    }
    void TearDown() override
    {
        // The windows are the reader's children but belong to the program's windows: they
        // go first, as at the program's end.
        windows.reset();
        ReaderFixture::TearDown();
    }

    QPushButton *button(const char *name)
    {
        auto *b = segmented->findChild<QPushButton *>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    QString text() { return segmented->findChild<QPlainTextEdit *>(QStringLiteral("txtJuZiYingWen"))->toPlainText(); }
    korvana::speaking::SectionPlayer *section() { return segmented->findChild<korvana::speaking::SectionPlayer *>(); }
    // 分段 on the reader's side panel; the window opens once the click's handler has run.
    void openSegmented()
    {
        w->controls().cmdGenDu->click();
        ASSERT_TRUE(waitFor([&] { return segmented->isVisible(); }, 5000));
    }
    bool readerPlays() { return w->stretchPlayer().isPlaying(); }

    std::unique_ptr<ProgramWindows> windows;
    frmFenDuanLangDu *segmented = nullptr;
};

} // namespace

TEST_F(ProgramWindowsTest, AClickWhileASectionIsReadEndsTheSectionAndTheItemPlaysWhole)
{
    w->imgDianDu_Click(1);
    openSegmented();
    ASSERT_TRUE(segmented->isVisible());
    w->imgSound_Click();
    button("cmdAB")->click();
    ASSERT_TRUE(section()->isPlaying());
    ASSERT_TRUE(waitFor([] { return modBass::UnitPosition() > 1.7f; }, 5000));

    // Item 2 (4.5 .. 5.5 s) clicked on the page while the section reads.
    w->imgDianDu_Click(2);
    EXPECT_FALSE(section()->isPlaying()) << "the click ends the section";
    ASSERT_TRUE(readerPlays());
    ASSERT_TRUE(waitFor([&] { return !readerPlays(); }, 10000));
    EXPECT_NEAR(modBass::UnitPosition(), 5.5f, 0.05f) << "the clicked item plays to its end";
}

TEST_F(ProgramWindowsTest, TextsAndStretchGoTogetherWithTheAudioAndStayWithIt)
{
    // Page b loads new audio: text and stretch go, and 分段 does not bring the text back.
    w->imgDianDu_Click(1);
    openSegmented();
    ASSERT_EQ(text(), QStringLiteral("One."));
    w->muShuYeGengHuan(QStringLiteral("b"));
    openSegmented();
    EXPECT_EQ(text(), QString());
    EXPECT_EQ(modBass::state().DuanZhongDian - modBass::state().DuanQiDian, 0.0f);
    button("cmdAB")->click();
    ASSERT_TRUE(waitFor([&] { return !section()->isPlaying(); }, 5000));
    QTest::qWait(200);
    bass::diag::Trace heard;
    ASSERT_TRUE(bass::diag::ChannelTrace(modBass::state().hDanYuanYinPin, &heard));
    EXPECT_EQ(heard.firstDeviceFrame, -1) << "an empty stretch reads nothing";

    // Page c reads the same track: the item of b, its text and its stretch all stay.
    w->imgDianDu_Click(1);
    ASSERT_EQ(text(), QStringLiteral("Three."));
    w->muShuYeGengHuan(QStringLiteral("c"));
    openSegmented();
    EXPECT_EQ(text(), QStringLiteral("Three."));
    EXPECT_EQ(modBass::state().DuanQiDian, 1.5f);
    EXPECT_EQ(modBass::state().DuanZhongDian, 3.0f);
    button("cmdAB")->click();
    EXPECT_TRUE(section()->isPlaying());
    EXPECT_EQ(modBass::UnitIsActive(), 1);
}

TEST_F(ProgramWindowsTest, ALongStretchOpensSegmentedReadingOnlyOverTheReaderThePupilSees)
{
    setOption(&ReaderOptions::zuichangmiao, 1);
    struct Case
    {
        const char *what;
        bool shownAtTheClick;   // the reader is on the screen when the sentence plays
        bool handedOverAtOnce;  // a window takes its place in the same handler
        bool opens;
    };
    for (const Case c : {Case{"the reader hidden behind a drill", false, false, false},
                         Case{"a drill playing its first sentence as it opens", true, true, false},
                         Case{"the reader shown", true, false, true}}) {
        SCOPED_TRACE(c.what);
        segmented->hide();
        w->setVisible(c.shownAtTheClick);
        w->imgDianDu_Click(1);
        if (c.handedOverAtOnce)
            w->hide();
        EXPECT_TRUE(readerPlays());
        waitFor([&] { return segmented->isVisible(); }, 300);
        EXPECT_EQ(segmented->isVisible(), c.opens);
        // Handed over all the same, for when the pupil opens it.
        EXPECT_EQ(text(), QStringLiteral("One."));
        w->imgSound_Click();
    }
}

TEST_F(ProgramWindowsTest, AnotherClickReachesCaptionWaveformAndTheProgressRunsToTheEnd)
{
    w->imgDianDu_Click(1);
    openSegmented();
    ASSERT_EQ(segmented->windowTitle(), QStringLiteral(" 分段朗读 - 共1.500秒"));

    w->imgDianDu_Click(2);
    EXPECT_EQ(text(), QStringLiteral("Two."));
    EXPECT_EQ(segmented->windowTitle(), QStringLiteral(" 分段朗读 - 共1.000秒"));
    const int columns = segmented->findChild<QWidget *>(QStringLiteral("imgFenDuan"))->width();
    const korvana::speaking::Envelope expected =
        korvana::speaking::stretchEnvelope(modBass::state().YinPinShuJu, 4.5, 5.5, columns);
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(waitFor([&] { return segmented->stretchWaveform().high == expected.high; }, 5000))
        << "the waveform of the item clicked";

    ASSERT_TRUE(waitFor([&] { return !readerPlays(); }, 10000));
    const QRect bar = segmented->findChild<QWidget *>(QStringLiteral("imgFenDuan"))->geometry();
    EXPECT_NEAR(segmented->findChild<QFrame *>(QStringLiteral("picFenDuan"))->width(), bar.width(), 1)
        << "the progress fills the bar at the stretch's end";
}

TEST_F(ProgramWindowsTest, TheReadersEndTakesTheWindowsAroundItAlong)
{
    w->imgDianDu_Click(1);
    openSegmented();
    button("cmdXiuZheng")->click();
    auto *correction = w->findChild<QWidget *>(QStringLiteral("frmXiuZheng"));
    ASSERT_NE(correction, nullptr);
    ASSERT_TRUE(segmented->isVisible());
    ASSERT_TRUE(correction->isVisible());
    button("cmdMci_0")->click();
    ASSERT_NE(modBassRec::RecordingHandle(), 0u);

    w->closeByProgram();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(segmented->isVisible());
    EXPECT_FALSE(correction->isVisible());
    EXPECT_EQ(modBassRec::RecordingHandle(), 0u) << "the recording has stopped";
}
