// The segmented-reading window on SDL's disk device: the unit audio is speech made at test
// time, the capture device reads a known pattern.

#include "speaking/SectionPlayer.h"
#include "speaking/frmFenDuanLangDu.h"

#include "AudioTestSupport.h"
#include "TestFolder.h"

#include "audio/AudioLibrary.h"
#include "audio/modBass.h"
#include "audio/modBassRec.h"
#include "content/SettingsKeys.h"
#include "ui/CheckOption.h"
#include "ui/PlatformServices.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace korvana::test;
using korvana::speaking::SectionPlayer;

namespace {

// One 16-bit sample step as a float: the device output and the expected frames are compared in
// these units, and two steps is the tolerance used for the unit audio.
constexpr float kLsb = 1.0f / 32768.0f;
// The stretch under test, 0.75 s long, which is the length the window's caption reports as 0.750;
// at 44100 Hz it covers frames 66150 up to 99225, that is 33075 frames.
constexpr float kStart = 1.5f, kEnd = 2.25f;

// Files and decoded samples shared by every test, built once because speech synthesis and encoding
// are slow.
struct Media
{
    QTemporaryDir dir;
    QByteArray mp3; // VBR MP3, 44100 Hz stereo
    Pcm pcm;
    // 4 s × 44100 frames × 2 channels × 2 bytes gives 705600 bytes.
    QString capture; // what the capture device reads: 4 s of a 16-bit stereo pattern
};

Media &media()
{
    // The function-local static runs the lambda on the first call only, so the temporary folder
    // and its files live until the program ends.
    static Media m = [] {
        Media x;
        const QString wav = speechWav(x.dir, QStringLiteral("speech"),
                                      QStringLiteral("Good morning, Miss Li. Good morning, boys and girls."), 44100, 2);
        x.mp3 = vbrMp3(x.dir, wav);
        x.pcm = decodeMp3(x.mp3);
        QByteArray pattern(4 * 44100 * 4, '\0');
        auto *s = reinterpret_cast<std::int16_t *>(pattern.data());
        // Each value is (i*53) % 16000 - 8000, so it stays within -8000..7999; for example, i=0
        // gives -8000 and i=1 gives -7947. A fixed pattern lets the recorded image be compared
        // byte for byte with the file.
        for (int i = 0; i < 4 * 44100 * 2; ++i)
            s[i] = static_cast<std::int16_t>((i * 53) % 16000 - 8000);
        x.capture = x.dir.filePath(QStringLiteral("capture.raw"));
        QFile f(x.capture);
        if (f.open(QIODevice::WriteOnly))
            f.write(pattern);
        return x;
    }();
    return m;
}

// Source frames [from, to) of the reference decode as the device's float stereo.
std::vector<float> expectedFrames(std::int64_t from, std::int64_t to)
{
    const Pcm &ref = media().pcm;
    std::vector<float> out;
    // The reference decode is interleaved stereo, so the sample for frame f and channel c sits at
    // index f*2+c.
    for (std::int64_t f = from; f < to; ++f)
        for (int c = 0; c < 2; ++c)
            out.push_back(static_cast<float>(ref.samples[static_cast<std::size_t>(f * 2 + c)]) * kLsb);
    return out;
}

std::int64_t frameAt(float seconds)
{
    // Rounds up to the first frame at or after the time; 1.5 s and 2.25 s are exact in float,
    // giving 66150 and 99225.
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(seconds) * 44100.0));
}

bass::diag::Trace traceOf(bass::Handle h)
{
    bass::diag::Trace t;
    // A failed read is recorded as a test failure, and the default trace is still returned.
    EXPECT_TRUE(bass::diag::ChannelTrace(h, &t));
    return t;
}

// The trace of a channel that has ended: the mixer marks the end at the buffer after the last
// sample when that sample ends a buffer.
bass::diag::Trace endedTraceOf(bass::Handle h)
{
    bass::diag::Trace t;
    // Polls until the mixer has set the channel's end frame, which stays negative while the
    // channel is still sounding.
    EXPECT_TRUE(waitFor([&] { return bass::diag::ChannelTrace(h, &t) && t.endDeviceFrame >= 0; }));
    return t;
}

// Each test starts from a reset audio state, an open disk device, the page audio loaded and a
// shown window holding the stretch. TearDown undoes this in reverse, clearing the notice responder
// before the window goes.
class SegmentedReading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The decode must reach past the stretch's end, or expectedFrames would read past the
        // samples.
        ASSERT_GT(media().pcm.frames(), frameAt(kEnd));
        // Reset before the device opens and the audio loads, so nothing left by an earlier test
        // remains.
        modBass::resetState();
        ASSERT_TRUE(dev.open());
        modBass::LoadPageAudio(media().mp3, 100);
        ASSERT_NE(modBass::state().hDanYuanYinPin, 0u);
        window = std::make_unique<frmFenDuanLangDu>();
        window->setStretch(kStart, kEnd, QStringLiteral("Good morning, Miss Li."), QStringLiteral("早上好，李老师。"));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Platform notices are caught here as "title|text" instead of being shown, so tests can
        // check them.
        korvana::ui::setPlatformNoticeResponder([this](const korvana::ui::Notice &n) { notices << n.title + "|" + n.text; });
    }
    void TearDown() override
    {
        korvana::ui::setPlatformNoticeResponder(nullptr);
        window.reset();
        modBassRec::Reset();
        bass::RecordFree();
    }

    template <typename T = QPushButton>
    T *control(const char *name)
    {
        // Looks the widget up by object name; a missing one is reported and null is returned.
        T *w = window->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The player has no object name, so it is found by type.
    SectionPlayer *player() { return window->findChild<SectionPlayer *>(); }
    QString prompt() { return control<QLabel>("lblPrompt")->text(); }

    // The click goes to the window's handle at the mapped point, not to the widget itself, so
    // whatever lies on top at that point receives it. With no point given, it lands on the
    // widget's centre.
    void click(QWidget *w, Qt::MouseButton button = Qt::LeftButton, QPoint at = {-1, -1})
    {
        if (at.x() < 0)
            at = w->rect().center();
        QTest::mouseClick(window->windowHandle(), button, {}, w->mapTo(window.get(), at));
    }
    // A click on the bar at `x` twips from its left edge.
    void clickBar(Qt::MouseButton button, int xTwips)
    {
        QWidget *bar = control<QWidget>("imgFenDuan");
        // Twips become pixels at 15 per pixel; for example, 2430 twips lands on pixel column 162.
        click(bar, button, QPoint(xTwips / 15, bar->height() / 2));
    }
    // Starts recording with cmdMci_0, waits until the recording channel reaches 0.5 s, then stops
    // it with cmdMci_1. The result must be longer than the shortest playable recording.
    void recordHalfASecond()
    {
        click(control("cmdMci_0"));
        ASSERT_NE(modBassRec::RecordingHandle(), 0u);
        ASSERT_TRUE(waitFor([] { return modBass::ChannelPosition(modBassRec::RecordingHandle()) >= 0.5f; }));
        click(control("cmdMci_1"));
        ASSERT_GT(modBassRec::RecordedLength(), modBassRec::kMinimumPlayable);
    }

    TestFolder folder;
    // Built as a member, before SetUp runs, so media() has made the capture file before the device
    // opens it.
    DiskDevice dev{media().capture, 5};
    std::unique_ptr<frmFenDuanLangDu> window;
    QStringList notices;
};

} // namespace

TEST_F(SegmentedReading, TheDefaultSectionReadsExactlyTheStretch)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" 分段朗读 - 共0.750秒"));
    auto *text = control<QPlainTextEdit>("txtJuZiYingWen");
    EXPECT_EQ(text->toPlainText(), "Good morning, Miss Li.");
    EXPECT_EQ(text->toolTip(), "早上好，李老师。");

    click(control("cmdAB"));
    EXPECT_TRUE(player()->isPlaying());
    ASSERT_TRUE(waitFor([&] { return !player()->isPlaying(); }));
    EXPECT_EQ(modBass::UnitIsActive(), 0);
    // The progress bar runs to the section's end, which is the bar's end.
    const QRect progress = control<QFrame>("picFenDuan")->geometry();
    const QRect bar = control<QWidget>("imgFenDuan")->geometry();
    // The progress frame's right edge is allowed to be one pixel off the bar's.
    EXPECT_NEAR(progress.right(), bar.right(), 1);

    const bass::diag::Trace t = endedTraceOf(modBass::state().hDanYuanYinPin);
    // Lets the mixer run 8192 frames past the channel's end before the device closes, so the
    // output after the section is there to check.
    waitFor([&] { return bass::diag::FramesMixed() > t.endDeviceFrame + 8192; });
    dev.close();
    const std::vector<float> expected = expectedFrames(frameAt(kStart), frameAt(kEnd));
    // The channel sounded for exactly the stretch: 66150 floats make 33075 frames.
    EXPECT_EQ(t.endDeviceFrame - t.firstDeviceFrame, static_cast<std::int64_t>(expected.size() / 2));
    // The device output is checked against the reference from the channel's first device frame,
    // with a tolerance of two sample steps.
    expectOnlyThis(dev, t.firstDeviceFrame, expected, 2 * kLsb);
}

TEST_F(SegmentedReading, ANarrowedSectionReadsOnlyItsPart)
{
    // Clicks reach the bar through the red frame and the progress bar lying over it.
    clickBar(Qt::LeftButton, 7290 / 3);
    // 7290 twips is the bar's width; the clicks fall at a third and two thirds, 2430 and 4860
    // twips.
    clickBar(Qt::RightButton, 7290 * 2 / 3);
    const korvana::speaking::SectionBar &s = window->sectionBar();
    // The bar starts 75 twips in, so the expected left is 2505, within one pixel (15 twips).
    EXPECT_NEAR(s.sectionLeft(), 75 + 7290 / 3, 15);
    EXPECT_NEAR(s.sectionLeft() + s.sectionWidth(), 75 + 7290 * 2 / 3, 15);
    // The red frame's pixel left is the section's twips divided by 15, rounded: 2505 / 15 = 167.
    EXPECT_EQ(control<QFrame>("shpFenDuan")->geometry().left(), qRound(s.sectionLeft() / 15));

    click(control("cmdAB"));
    ASSERT_TRUE(waitFor([&] { return !player()->isPlaying(); }));
    const bass::diag::Trace t = endedTraceOf(modBass::state().hDanYuanYinPin);
    waitFor([&] { return bass::diag::FramesMixed() > t.endDeviceFrame + 8192; });
    dev.close();
    const double length = static_cast<double>(kEnd - kStart);
    // With the section from about a third to two thirds of 0.75 s, the expected audio runs from
    // about 1.75 s to 2.0 s.
    const float from = kStart + static_cast<float>(s.startOffset(length));
    const float to = kStart + static_cast<float>(s.endOffset(length));
    expectOnlyThis(dev, t.firstDeviceFrame, expectedFrames(frameAt(from), frameAt(to)), 2 * kLsb);
}

TEST_F(SegmentedReading, AMiddleClickSeeksInTheStretch)
{
    // Half the bar is 3645 twips, so the seek should land at 1.5 + 0.375 = 1.875 s.
    clickBar(Qt::MiddleButton, 7290 / 2);
    EXPECT_NEAR(modBass::UnitPosition(), kStart + (kEnd - kStart) / 2, 0.01);
    EXPECT_DOUBLE_EQ(window->sectionBar().sectionWidth(), 7290) << "the section stays";
}

TEST_F(SegmentedReading, AnEmptySectionEndsAtTheFirstTickAndCompareThenPlaysTheRecording)
{
    recordHalfASecond();
    clickBar(Qt::LeftButton, 3000);
    // A right click left of the start leaves a section of width 0.
    clickBar(Qt::RightButton, 1000);
    EXPECT_EQ(window->sectionBar().sectionWidth(), 0);

    // Exactly one position tick shows that the empty section stopped at the first tick.
    QSignalSpy ticks(player(), &SectionPlayer::position);
    click(control("cmdMci_3"));
    ASSERT_TRUE(waitFor([&] { return !player()->isPlaying(); }));
    EXPECT_EQ(ticks.count(), 1);
    const bass::Handle playback = modBassRec::PlaybackHandle();
    ASSERT_NE(playback, 0u);
    EXPECT_EQ(modBass::ChannelIsActive(playback), 1) << "the recording plays at once";
    // A first device frame of -1 means the unit channel never reached the device.
    EXPECT_EQ(traceOf(modBass::state().hDanYuanYinPin).firstDeviceFrame, -1) << "no unit audio was heard";
}

TEST_F(SegmentedReading, TheBarShowsTheStretchAndTheRecordingAsWaveforms)
{
    // The waveforms have one value per pixel column of the bar.
    const int columns = control<QWidget>("imgFenDuan")->width();
    // The stretch waveform is built in the background, so the test waits for it.
    ASSERT_TRUE(waitFor([&] { return !window->stretchWaveform().empty(); }));
    EXPECT_EQ(window->stretchWaveform().size(), columns);
    EXPECT_TRUE(window->recordingWaveform().empty());

    // The recording is drawn on the stretch's time scale and cut at the bar's end: on a busy
    // machine the half second asked for can outlast the 0.75 s stretch.
    recordHalfASecond();
    // Recorded seconds are the bytes after the 44-byte header over 176400 bytes per second (44100
    // × 2 channels × 2 bytes).
    const double recorded = (modBassRec::RecordedLength() - 44) / 176400.0;
    const auto drawnColumns = [&](double stretchSeconds) {
        // For example, with 486 columns, 0.5 s recorded and a 0.75 s stretch, ceil(324) = 324
        // columns are drawn; a 0.9 s recording is capped at 486.
        return std::min(static_cast<double>(columns), std::ceil(columns * recorded / stretchSeconds));
    };
    EXPECT_NEAR(window->recordingWaveform().size(), drawnColumns(kEnd - kStart), 1);

    // A new stretch redraws both on its own scale; a stretch of length 0 draws nothing.
    window->setStretch(kStart, kStart + 2 * (kEnd - kStart), "", "");
    // Doubling the stretch halves the drawn columns, for example from 324 to 162.
    EXPECT_NEAR(window->recordingWaveform().size(), drawnColumns(2 * (kEnd - kStart)), 1);
    // A page change empties the stretch, the texts and the waveforms, not the caption.
    const QString caption = window->windowTitle();
    window->clearStretch();
    EXPECT_EQ(window->windowTitle(), caption);
    EXPECT_EQ(control<QPlainTextEdit>("txtJuZiYingWen")->toPlainText(), "");
    EXPECT_EQ(modBass::state().DuanZhongDian, 0.0f);
    EXPECT_TRUE(window->recordingWaveform().empty());
    // Results of the earlier stretches, still being computed, are dropped.
    ASSERT_TRUE(waitFor([&] { return !window->findChild<korvana::speaking::WaveformBuilder *>()->busy(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->stretchWaveform().empty());
}

TEST_F(SegmentedReading, AHiddenWindowDrawsTheStretchWhenItShows)
{
    window->hide();
    window->setStretch(kStart, kEnd, "Hello.", "你好。");
    // A hidden window does not start the waveform; showing it does.
    EXPECT_TRUE(window->stretchWaveform().empty());
    window->show();
    ASSERT_TRUE(waitFor([&] { return !window->stretchWaveform().empty(); }));
}

TEST_F(SegmentedReading, CompareWithoutARecordingOnlyPrompts)
{
    click(control("cmdMci_3"));
    EXPECT_EQ(prompt(), QStringLiteral("你还没有录音，请先录音。"));
    EXPECT_FALSE(player()->isPlaying());
    EXPECT_EQ(modBass::UnitIsActive(), 0);
}

TEST_F(SegmentedReading, CompareReadsTheSectionThenPlaysTheRecording)
{
    recordHalfASecond();
    click(control("cmdMci_3"));
    EXPECT_TRUE(player()->isPlaying());
    // Right after the click only the section plays; the recording's playback handle may still be
    // 0.
    EXPECT_EQ(modBassRec::PlaybackHandle() ? modBass::ChannelIsActive(modBassRec::PlaybackHandle()) : 0, 0);
    // The device hears the whole section, then the recording from its first sample.
    const std::int64_t recorded = (modBassRec::RecordedLength() - 44) / 4;
    bass::diag::Trace recording;
    ASSERT_TRUE(waitFor([&] {
        recording = modBassRec::PlaybackHandle() ? traceOf(modBassRec::PlaybackHandle()) : bass::diag::Trace{};
        // Waits until the recording has reached the device and enough frames have been mixed to
        // cover all of it.
        return recording.firstDeviceFrame >= 0 && bass::diag::FramesMixed() > recording.firstDeviceFrame + recorded;
    }));
    const bass::diag::Trace unit = traceOf(modBass::state().hDanYuanYinPin);
    const QByteArray image = modBassRec::Image();
    dev.close();
    const std::vector<float> section = expectedFrames(frameAt(kStart), frameAt(kEnd));
    ASSERT_EQ(unit.endDeviceFrame - unit.firstDeviceFrame, static_cast<std::int64_t>(section.size() / 2));
    EXPECT_GE(recording.firstDeviceFrame, unit.endDeviceFrame);
    const auto *samples = reinterpret_cast<const std::int16_t *>(image.constData() + 44);
    int wrongSection = 0, wrongRecording = 0;
    // The section is checked with a two-step tolerance; the recording must match exactly, since
    // its int16 samples times kLsb are exact floats.
    for (std::size_t i = 0; i < section.size(); ++i)
        wrongSection += std::fabs(dev.sample(unit.firstDeviceFrame + static_cast<std::int64_t>(i / 2), static_cast<int>(i % 2))
                                  - section[i])
                        > 2 * kLsb;
    for (std::int64_t i = 0; i < recorded * 2; ++i)
        wrongRecording += dev.sample(recording.firstDeviceFrame + i / 2, static_cast<int>(i % 2))
                          != static_cast<float>(samples[i]) * kLsb;
    EXPECT_EQ(wrongSection, 0);
    EXPECT_EQ(wrongRecording, 0);
}

TEST_F(SegmentedReading, RecordingDuringAComparisonIsNotCutShortByIt)
{
    recordHalfASecond();
    click(control("cmdMci_3"));
    ASSERT_TRUE(player()->isPlaying());
    click(control("cmdMci_0"));
    EXPECT_FALSE(player()->isPlaying());
    const bass::Handle recording = modBassRec::RecordingHandle();
    ASSERT_NE(recording, 0u);
    // Waiting four player intervals shows that no later tick starts playback or stops the new
    // recording.
    QTest::qWait(4 * SectionPlayer::kIntervalMs);
    EXPECT_EQ(modBassRec::RecordingHandle(), recording);
    EXPECT_EQ(modBassRec::PlaybackHandle(), 0u);
}

TEST_F(SegmentedReading, WhileAFullReadingRunsTheRecorderButtonsOnlyPrompt)
{
    recordHalfASecond();
    const int recorded = modBassRec::RecordedLength();
    // Makes the window believe a full reading is running.
    window->setFullReadingCheck([] { return true; });
    for (const char *name : {"cmdMci_0", "cmdMci_1", "cmdMci_2", "cmdMci_3"}) {
        SCOPED_TRACE(name);
        // Cleared so that each button's prompt is checked on its own.
        control<QLabel>("lblPrompt")->clear();
        click(control(name));
        EXPECT_EQ(prompt(), QStringLiteral("正在进行全文朗读，请先停止全文朗读"));
        EXPECT_EQ(modBassRec::RecordingHandle(), 0u);
        EXPECT_EQ(modBass::ChannelIsActive(modBassRec::PlaybackHandle()), 0);
        EXPECT_FALSE(player()->isPlaying());
    }
    // None of the refused buttons changed the earlier recording.
    EXPECT_EQ(modBassRec::RecordedLength(), recorded);
    // Reading the section shows the prompt and reads all the same.
    click(control("cmdAB"));
    EXPECT_EQ(prompt(), QStringLiteral("正在进行全文朗读，请先停止全文朗读"));
    EXPECT_TRUE(player()->isPlaying());
}

TEST_F(SegmentedReading, ClosingWhileRecordingKeepsTheRecording)
{
    click(control("cmdMci_0"));
    ASSERT_TRUE(waitFor([] { return modBass::ChannelPosition(modBassRec::RecordingHandle()) >= 0.3f; }));
    EXPECT_FALSE(window->close()) << "closing only hides";
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(modBassRec::RecordingHandle(), 0u);
    const QByteArray image = modBassRec::Image();
    // More than 0.3 s of 16-bit stereo: 52920 bytes.
    ASSERT_GT(image.size(), 0.3 * 176400);
    // The capture device reads its file from the start, so the first samples after the header are
    // the file's first 4000 bytes.
    EXPECT_EQ(image.mid(44, 4000), readAll(media().capture).left(4000)) << "the captured samples";

    window->show();
    // cmdMci_2 plays back the recording kept from before the close.
    click(control("cmdMci_2"));
    ASSERT_NE(modBassRec::PlaybackHandle(), 0u);
    EXPECT_EQ(modBass::ChannelIsActive(modBassRec::PlaybackHandle()), 1);
    EXPECT_EQ(modBassRec::Image(), image);
}

TEST_F(SegmentedReading, TheTextBoxRefusesEditsAndTheStripShowsLongTexts)
{
    auto *text = control<QPlainTextEdit>("txtJuZiYingWen");
    QTest::keyClick(text, Qt::Key_A);
    click(text->viewport(), Qt::RightButton);
    // The key press and the right click each raise one notice, in that order.
    EXPECT_EQ(notices, (QStringList{"提醒|禁止修改", "提醒|禁用鼠标右键"}));
    EXPECT_EQ(text->toPlainText(), "Good morning, Miss Li.");

    window->XianShiTiShi(QStringLiteral("准备"));
    // A short prompt gets no tooltip; one of 200 characters gets the full text as its tooltip.
    EXPECT_EQ(control<QLabel>("lblPrompt")->toolTip(), "");
    const QString longText = QString(200, QChar(u'长'));
    window->XianShiTiShi(longText);
    EXPECT_EQ(prompt(), longText);
    EXPECT_EQ(control<QLabel>("lblPrompt")->toolTip(), longText);

    // A saved correction reaches the text and its tooltip.
    window->setTexts(QStringLiteral("Morning!"), QStringLiteral("早！"));
    EXPECT_EQ(text->toPlainText(), "Morning!");
    EXPECT_EQ(text->toolTip(), "早！");

    QSignalSpy correction(window.get(), &frmFenDuanLangDu::correctionRequested);
    click(control("cmdXiuZheng"));
    ASSERT_EQ(correction.count(), 1);
    EXPECT_EQ(correction.at(0).at(1), QStringLiteral("我有更好的翻译，我要改一改。"));
    // The request carries a point at the window frame's left edge and below its bottom edge, and
    // the button's text.
    EXPECT_EQ(correction.at(0).at(0).toPoint().x(), window->frameGeometry().left());
    EXPECT_GT(correction.at(0).at(0).toPoint().y(), window->frameGeometry().bottom());
}

TEST_F(SegmentedReading, ThePitchTickBoxSwitchesTheEngineAtOnceAndIsStored)
{
    namespace settings = korvana::settings;
    auto *box = control<korvana::CheckOption>("imgBaoChiYinDiao");
    EXPECT_FALSE(box->isOn()) << "off by default: the speed moves the pitch";
    EXPECT_FALSE(modBass::state().keepPitch);
    // The box and its label stand beside the heading, which still shows in full.
    auto *heading = control<QLabel>("lblTiShi");
    EXPECT_LE(heading->fontMetrics().horizontalAdvance(heading->text()), heading->width());
    EXPECT_FALSE(heading->geometry().intersects(box->geometry()));

    // Each click toggles the box, first on and then off, and the engine state and the stored
    // setting follow it at once.
    for (const bool on : {true, false}) {
        click(box);
        EXPECT_EQ(box->isOn(), on);
        EXPECT_EQ(modBass::state().keepPitch, on);
        EXPECT_EQ(settings::readOnOff(settings::shuye::baochiyindiao), on);
    }

    // Ticked, the section read at speed 60 lasts 1/0.6 times as long as the stretch.
    click(box);
    // With pitch kept, speed 60 stretches 33075 frames to 55125, checked within 1%.
    modBass::SetUnitFrequency(modBass::FrequencyForSpeed(modBass::state().JiZhunPinLv, 60));
    click(control("cmdAB"));
    ASSERT_TRUE(waitFor([&] { return !player()->isPlaying(); }));
    const bass::diag::Trace t = endedTraceOf(modBass::state().hDanYuanYinPin);
    const double expected = static_cast<double>(frameAt(kEnd) - frameAt(kStart)) / 0.6;
    EXPECT_NEAR(static_cast<double>(t.endDeviceFrame - t.firstDeviceFrame), expected, expected * 0.01);

    // A window made later shows what was stored.
    frmFenDuanLangDu another;
    // The box was ticked again above, so a new window reads "on" from the stored setting.
    EXPECT_TRUE(another.findChild<korvana::CheckOption *>("imgBaoChiYinDiao")->isOn());
}
