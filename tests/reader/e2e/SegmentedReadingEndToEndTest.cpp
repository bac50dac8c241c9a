// Segmented reading as a pupil meets it, on a private X server with a window manager: with
// the longest plain stretch set to one second, a click on a sentence of the page shown first
// plays its stretch and opens the segmented-reading window by itself; the pupil records (the
// microphone is SDL's disk device reading a generated capture file), stops, and presses 对比:
// the speakers (SDL's disk device output) then give the section, followed by the recording.

#include "BuiltPath.h"
#include "DesktopDriver.h"
#include "content/mdlIniFile.h"
#include "speaking/frmFenDuanLangDu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <numbers>
#include <optional>
#include <vector>

namespace {

using namespace korvana::test;

// The capture format the recorder asks for: 16-bit stereo at 44.1 kHz.
constexpr int kCaptureRate = 44100;
constexpr int kCaptureChannels = 2;
constexpr int kCaptureFrameBytes = kCaptureChannels * 2;

// What the microphone hears: 0.4 s of silence (so that the recording's first sound comes
// clearly after the section's end, even when the two follow at once), tone bursts of
// different lengths and loudness (an envelope no speech of the book shares), then a long
// silence that keeps the capture going after the bursts.
struct Burst
{
    double from;      // seconds into the capture
    double to;        // seconds into the capture
    double amplitude; // of full scale
};
constexpr Burst kBursts[] = {{0.40, 0.65, 0.45}, {0.80, 1.30, 0.25}, {1.45, 1.60, 0.60}, {1.75, 2.05, 0.35}};
constexpr double kBurstsEnd = 2.05;
constexpr double kCaptureSeconds = 5.0;

Pcm capturedVoice()
{
    Pcm pcm;
    pcm.rate = kCaptureRate;
    pcm.channels = kCaptureChannels;
    const auto frames = static_cast<std::int64_t>(kCaptureSeconds * kCaptureRate);
    pcm.samples.assign(static_cast<size_t>(frames * kCaptureChannels), 0);
    constexpr double ramp = 0.005; // soft edges, seconds
    for (const Burst &b : kBursts) {
        for (auto f = static_cast<std::int64_t>(b.from * kCaptureRate); f < static_cast<std::int64_t>(b.to * kCaptureRate); ++f) {
            const double t = static_cast<double>(f) / kCaptureRate;
            const double edge = std::min({1.0, (t - b.from) / ramp, (b.to - t) / ramp});
            const double v = b.amplitude * std::max(0.0, edge) * std::sin(2 * std::numbers::pi * 330.0 * t);
            const auto s = static_cast<std::int16_t>(std::lround(v * 32767));
            pcm.samples[static_cast<size_t>(f * kCaptureChannels)] = s;
            pcm.samples[static_cast<size_t>(f * kCaptureChannels + 1)] = s;
        }
    }
    return pcm;
}

// How far the program has read into `path`: the file position of its open descriptor, -1
// while it has the file not open.
qint64 readPosition(qint64 pid, const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() != target)
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(info.readAll());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("pos:\\s*(\\d+)")).match(text);
        if (m.hasMatch())
            return m.captured(1).toLongLong();
    }
    return -1;
}

class SegmentedReadingEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A stretch of more than a second counts as long; the page does not read under a
        // passing mouse; no web page at exit; the daily tip minimised, lying over nothing.
        ASSERT_NE(mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("zuichangmiao"), QStringLiteral("1")), 0);
        ASSERT_TRUE(m_run.writeQuietPupilSettings());
    }

    void TearDown() override
    {
        if (HasFailure())
            m_run.reportFailure();
    }

    void click(QPoint at)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
    }

    // The first sound heard since `origin` frames at or after `cursor` compared with `expected`,
    // once the device output reaches past it; its frames count from `origin`.
    std::optional<SoundMatch> awaitSound(qint64 origin, qint64 cursor, const Sound &expected)
    {
        std::optional<SoundMatch> m;
        waitUntil([&] { return (m = matchFirstSound(m_device.levels(origin, m_device.frames()), cursor, expected)).has_value(); },
                  40000);
        return m;
    }

    // The page shown first (printed page 2) and a plain sentence of it with its own stretch,
    // well over the one-second limit.
    void findLongSentence(QJsonObject &book, QJsonObject &shown, QJsonObject &item)
    {
        book = m_run.inspect();
        ASSERT_TRUE(book.value(QStringLiteral("loaded")).toBool());
        const QJsonArray pages = book.value(QStringLiteral("pages")).toArray();
        // With no page in the settings the reader opens printed page 2.
        const qsizetype shownIndex = pageWithPrinted(pages, 2);
        ASSERT_GE(shownIndex, 0) << "no page carries printed page 2";
        shown = pages.at(shownIndex).toObject();
        const QString shownKey = shown[QStringLiteral("书页号")].toString();
        for (const QJsonValue &v : book.value(QStringLiteral("items")).toArray()) {
            const QJsonObject it = v.toObject();
            if (it[QStringLiteral("书页号")].toString() == shownKey
                && it[QStringLiteral("点击执行")].toString() == QStringLiteral("播放录音")
                && it[QStringLiteral("关联序号")].isNull() && it[QStringLiteral("英文")].isString()
                && !it[QStringLiteral("英文")].toString().isEmpty()
                && jsonNumber(it[QStringLiteral("音频终点")]) - jsonNumber(it[QStringLiteral("音频起点")]) > 1.5) {
                item = it;
                return;
            }
        }
        FAIL() << "no sentence longer than 1.5 s on page " << shownKey.toStdString();
    }

    // Where the window settles once the window manager has placed it.
    QRect settledPlace(const QString &window)
    {
        QRect place;
        EXPECT_TRUE(waitUntil([&] {
            const QRect a = windowRect(window);
            QThread::msleep(300);
            place = windowRect(window);
            return a == place && place.width() > 100;
        }, 20000));
        return place;
    }

    InstalledProgram m_run{korvana::test::builtPath(KORVANA_E2E_INSTALL_DIR)};
    DeviceOutput m_device{m_run.audioPath()};
};

TEST_F(SegmentedReadingEndToEnd, LongSentenceOpensTheWindowAndComparisonPlaysSectionThenRecording)
{
    QJsonObject book, shown, item;
    ASSERT_NO_FATAL_FAILURE(findLongSentence(book, shown, item));
    const QJsonArray pages = book.value(QStringLiteral("pages")).toArray();
    const double from = jsonNumber(item[QStringLiteral("音频起点")]);
    const double to = jsonNumber(item[QStringLiteral("音频终点")]);
    const Pcm track = m_run.unitTrack(shown[QStringLiteral("单元音频号")].toString());
    ASSERT_GT(track.rate, 0);
    const Sound stretch{QStringLiteral("the stretch"), soundingPart(track, from, to), track.rate};
    ASSERT_GT(stretch.seconds(), 0.5) << "the stretch holds no speech";

    const Pcm voice = capturedVoice();
    const Sound recording{QStringLiteral("the recording"), soundingPart(voice, 0, kCaptureSeconds), voice.rate};
    const QString capture = QDir(m_run.workPath()).filePath(QStringLiteral("microphone.raw"));
    {
        QFile f(capture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const auto bytes = static_cast<qint64>(voice.samples.size() * sizeof(std::int16_t));
        ASSERT_EQ(f.write(reinterpret_cast<const char *>(voice.samples.data()), bytes), bytes);
    }

    QRect win;
    const QString reader = m_run.openReader(win, capture);
    ASSERT_FALSE(reader.isEmpty()) << "the reader window did not come up";
    const ReaderScreen screen(win, pages.first().toObject());
    const QString segmentedTitle = QStringLiteral("^ 分段朗读 - 共");
    ASSERT_TRUE(windowsNamed(segmentedTitle).isEmpty()) << "segmented reading open before any click";

    // The click plays the stretch and opens segmented reading on it.
    const qint64 beforeClick = m_device.frames();
    click(screen.itemCentre(shown, item));
    QString segmented;
    ASSERT_TRUE(waitUntil([&] { return !(segmented = windowsNamed(segmentedTitle).value(0)).isEmpty(); }, 30000))
        << "the segmented-reading window did not open by itself";
    const QString title = windowName(segmented);
    const QRegularExpressionMatch length = QRegularExpression(QStringLiteral("共(\\d+\\.\\d{3})秒$")).match(title);
    ASSERT_TRUE(length.hasMatch()) << title.toStdString();
    EXPECT_NEAR(length.captured(1).toDouble(), to - from, 0.0015) << title.toStdString();

    const std::optional<SoundMatch> clicked = awaitSound(beforeClick, 0, stretch);
    ASSERT_TRUE(clicked) << "the click played nothing";
    std::cout << "clicked stretch: " << clicked->seconds() << " s heard of " << stretch.seconds()
              << " s, loudness correlation " << clicked->likeness << '\n';
    EXPECT_GT(clicked->likeness, 0.9);
    EXPECT_NEAR(clicked->seconds(), stretch.seconds(), 0.03);

    // The window where the window manager put it, settled.
    const QRect place = settledPlace(segmented);
    ASSERT_FALSE(HasFatalFailure());
    const QHash<QString, QRect> buttons = frmFenDuanLangDu::buttonGeometry();
    const auto buttonAt = [&](const char *name) { return buttons.value(QString::fromLatin1(name)).translated(place.topLeft()); };
    // The pointer rests on the window's top line of text, off the sentence, so its bubble
    // goes; no other window may lie over the buttons.
    pointerTo(place.topLeft() + QPoint(place.width() / 2, 5));
    const QRect row = buttonAt("cmdMci_0").united(buttonAt("cmdReal"));
    QRect covering;
    EXPECT_TRUE(waitUntil([&] {
        covering = QRect();
        for (const QString &w : windowsNamed(QStringLiteral(".")))
            if (w != segmented && w != reader && windowRect(w).intersects(row))
                covering = windowRect(w);
        return covering.isNull();
    }, 30000)) << "a window lies over the buttons at " << covering.x() << ',' << covering.y();
    // The reader's stretch has ended.
    ASSERT_TRUE(waitUntil([&] { return m_device.quietFor(0.5); }, 30000));

    // 录音 until the microphone has given all the bursts and some silence after them, then 停止.
    click(buttonAt("cmdMci_0").center());
    const auto pid = m_run.process().processId();
    const auto heardAll = static_cast<qint64>((kBurstsEnd + 0.5) * kCaptureRate) * kCaptureFrameBytes;
    bool opened = false;
    qint64 position = -1;
    ASSERT_TRUE(waitUntil([&] {
        position = readPosition(pid, capture);
        opened = opened || position >= 0;
        // Silence follows the end of the file: once closed, all of it was read.
        return position >= heardAll || (opened && position < 0);
    }, 60000, 20)) << "the recorder did not read the capture file (at " << position << " bytes)";
    click(buttonAt("cmdMci_1").center());

    // 对比: the section (all of the stretch at first), then the recording.
    const qint64 beforeCompare = m_device.frames();
    click(buttonAt("cmdMci_3").center());
    const std::optional<SoundMatch> section = awaitSound(beforeCompare, 0, stretch);
    ASSERT_TRUE(section) << "对比 played nothing";
    std::cout << "section: " << section->seconds() << " s heard of " << stretch.seconds() << " s, loudness correlation "
              << section->likeness << '\n';
    EXPECT_GT(section->likeness, 0.9) << "the first sound is not the section";
    EXPECT_NEAR(section->seconds(), stretch.seconds(), 0.03);

    const std::optional<SoundMatch> recorded = awaitSound(beforeCompare, pastMatch(*section, stretch), recording);
    ASSERT_TRUE(recorded) << "no recording after the section";
    std::cout << "recording: " << recorded->seconds() << " s heard of " << recording.seconds() << " s, "
              << static_cast<double>(recorded->onset - section->end) / kDeviceRate
              << " s after the section, loudness correlation " << recorded->likeness << '\n';
    EXPECT_GT(recorded->likeness, 0.9) << "the sound after the section is not the recording";
    EXPECT_NEAR(recorded->seconds(), recording.seconds(), 0.03);
    // Played back as captured: the same rate, so frame by frame the same loudness.
    const std::vector<float> heard =
        m_device.levels(beforeCompare + recorded->onset, beforeCompare + recorded->onset + static_cast<qint64>(recording.levels.size()));
    ASSERT_EQ(heard.size(), recording.levels.size());
    float worst = 0;
    for (size_t i = 0; i < heard.size(); ++i)
        worst = std::max(worst, std::fabs(heard[i] - recording.levels[i]));
    std::cout << "largest difference from the captured samples " << worst << '\n';
    EXPECT_LT(worst, 0.002F) << "the recording is not played back as captured";
    EXPECT_EQ(m_run.process().state(), QProcess::Running);
}

// The correction window opened from segmented reading does not keep the program alive:
// after 修正, closing the reader and answering 确定 end the process, and the diary ends
// with the end of studying.
TEST_F(SegmentedReadingEndToEnd, TheProgramEndsAfterTheCorrectionWindowWasOpened)
{
    QJsonObject book, shown, item;
    ASSERT_NO_FATAL_FAILURE(findLongSentence(book, shown, item));
    QRect win;
    const QString reader = m_run.openReader(win);
    ASSERT_FALSE(reader.isEmpty()) << "the reader window did not come up";
    const ReaderScreen screen(win, book.value(QStringLiteral("pages")).toArray().first().toObject());

    click(screen.itemCentre(shown, item));
    QString segmented;
    ASSERT_TRUE(waitUntil([&] { return !(segmented = windowsNamed(QStringLiteral("^ 分段朗读 - 共")).value(0)).isEmpty(); }, 30000))
        << "the segmented-reading window did not open";
    const QRect place = settledPlace(segmented);
    ASSERT_FALSE(HasFatalFailure());
    pointerTo(place.topLeft() + QPoint(place.width() / 2, 5));
    const QString correctionTitle = QStringLiteral("^我有更好的翻译，我要改一改。$");
    const QPoint correctionButton =
        frmFenDuanLangDu::buttonGeometry().value(QStringLiteral("cmdXiuZheng")).translated(place.topLeft()).center();
    ASSERT_TRUE(waitUntil([&] {
        click(correctionButton);
        return waitUntil([&] { return !windowsNamed(correctionTitle).isEmpty(); }, 3000);
    }, 30000, 0)) << "修正 opened no correction window";

    // Closing asks first; 确定 (the default, Return) ends the program.
    const QString title = QStringLiteral("^小学英语点读$");
    QString box;
    ASSERT_TRUE(waitUntil([&] {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), reader});
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
        return waitUntil([&] { return !(box = windowsNamed(title).value(0)).isEmpty(); }, 15000);
    }, 40000, 0)) << "no exit question";
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), box});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    const bool ended = m_run.process().waitForFinished(15000);
    if (!ended)
        screenshot(m_run.workPath(), QStringLiteral("after-exit.png"));
    QStringList left;
    if (!ended)
        for (const QString &w : windowsNamed(QStringLiteral(".")))
            left << windowName(w);
    ASSERT_TRUE(ended) << "the program still runs after 确定; windows left: " << left.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(m_run.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_run.process().exitCode(), 0);
    const QString diary = m_run.diaryOfTheDay();
    EXPECT_TRUE(diary.endsWith(QStringLiteral("结束学习"))) << diary.toStdString();
}

} // namespace
