// The installed program as a pupil uses it, on a private X server with a window manager:
// start KorvanaMain from a program folder with the demo book, click a sentence on the page
// shown first, hear its stretch (SDL's disk device records what reached the speakers), read
// the bubble, turn the page with 下一页, close the window, confirm the exit question, and
// find the end of studying in the diary. Input comes from xdotool; the program runs in its
// own process with its own temporary folder, home and settings.

#include "BuiltPath.h"
#include "AudioTestSupport.h"
#include "DemoMovie.h"
#include "DesktopDriver.h"
#include "LoopbackServer.h"
#include "ProcessTree.h"
#include "UntrustedMovie.h"
#include "content/ProgramEnv.h"
#include "content/mdlDesA.h"
#include "content/mdlIniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <vector>

namespace {

using namespace korvana::test;

const QString kTitle = QStringLiteral("小学英语点读");

class ReaderEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings of this pupil: the page does not read aloud under a merely passing mouse
        // (the click alone plays), no web page opens at exit, and the daily tip starts
        // minimised so that it lies over nothing.
        ASSERT_TRUE(m_run.writeQuietPupilSettings());
    }

    void TearDown() override
    {
        if (HasFailure())
            m_run.reportFailure();
    }

    // Opens the reader, then the animation window with 动画; `place` is where it shows (the
    // reader's place).
    void openAnimationWindow(QRect &place)
    {
        ASSERT_FALSE(QDir(QDir(m_run.folder()).filePath(QStringLiteral("donghua"))).entryList(QDir::Files).isEmpty());
        xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
        QRect win;
        ASSERT_FALSE(m_run.openReader(win).isEmpty()) << "the reader window did not come up";

        // 动画 in the side panel.
        const QPoint animationButton = readerControl(win, QStringLiteral("cmdDongHua")).center();
        xdotool({QStringLiteral("mousemove"), QString::number(animationButton.x()), QString::number(animationButton.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
        QString animation;
        ASSERT_TRUE(waitUntil([&] {
            animation = windowsNamed(QStringLiteral("^动画课件$")).value(0);
            return !animation.isEmpty() && windowsNamed(QStringLiteral("^") + kTitle + QStringLiteral(" \\[")).isEmpty();
        }, 20000)) << "the animation window did not take the reader's place";
        ASSERT_TRUE(waitUntil([&] {
            const QRect a = windowRect(animation);
            QThread::msleep(300);
            place = windowRect(animation);
            return a == place && place.width() > 400;
        }, 20000));
        EXPECT_EQ(place, win);
    }

    // Which stretch of ten frames of the demo movie the animation window at `place` shows
    // (the stage fills the player's middle; each stretch has its own colour); -1 for none.
    int demoStretchShown(const QRect &place, const QString &file)
    {
        const QRect playerArea(place.left() + 231 + 10, place.top() + 44 + 10, place.width() - 231 - 30, place.height() - 44 - 30);
        const QImage shot = screenshot(m_run.workPath(), file);
        if (shot.isNull())
            return -1;
        const QColor c = shot.pixelColor(playerArea.center().x(), playerArea.top() + playerArea.height() / 3);
        for (int frame = 0; frame < korvana::demo::kDemoMovieFrames; frame += 10) {
            const QColor e = korvana::demo::demoMovieColour(frame);
            if (std::abs(c.red() - e.red()) <= 8 && std::abs(c.green() - e.green()) <= 8 && std::abs(c.blue() - e.blue()) <= 8)
                return frame / 10;
        }
        return -1;
    }

    // Chooses the `row`-th animation of the list (the first clicked, then the arrow key
    // down) and presses 播放.
    void playAnimation(const QRect &place, int row)
    {
        // The list at (105, 660) twips, 播放 at (105, 120).
        xdotool({QStringLiteral("mousemove"), QString::number(place.left() + 7 + 40), QString::number(place.top() + 44 + 8),
                 QStringLiteral("click"), QStringLiteral("1")});
        for (int i = 0; i < row; ++i)
            xdotool({QStringLiteral("key"), QStringLiteral("Down")});
        QThread::msleep(300);
        xdotool({QStringLiteral("mousemove"), QString::number(place.left() + 7 + 33), QString::number(place.top() + 8 + 12),
                 QStringLiteral("click"), QStringLiteral("1")});
    }

    // 返回, then the reader is back and the program still runs.
    void returnToReader(const QRect &place)
    {
        // 返回 at (2325, 120) twips.
        xdotool({QStringLiteral("mousemove"), QString::number(place.left() + 155 + 33), QString::number(place.top() + 8 + 12),
                 QStringLiteral("click"), QStringLiteral("1")});
        EXPECT_TRUE(waitUntil([&] {
            return windowsNamed(QStringLiteral("^动画课件$")).isEmpty()
                   && !windowsNamed(QStringLiteral("^") + kTitle + QStringLiteral(" \\[")).isEmpty();
        }, 20000)) << "the reader did not come back";
        EXPECT_EQ(m_reader.state(), QProcess::Running);
    }

    InstalledProgram m_run{korvana::test::builtPath(KORVANA_E2E_INSTALL_DIR)};
    QString m_audio = m_run.audioPath();
    QProcess &m_reader = m_run.process();
};

TEST_F(ReaderEndToEnd, PupilReadsASentenceTurnsThePageAndQuits)
{
    // The book as the program will load it.
    const QJsonObject book = m_run.inspect();
    ASSERT_TRUE(book.value(QStringLiteral("loaded")).toBool());
    const QJsonArray pages = book.value(QStringLiteral("pages")).toArray();
    ASSERT_GE(pages.size(), 2);
    // With no settings the reader reopens printed page 2.
    const qsizetype shownIndex = pageWithPrinted(pages, 2);
    ASSERT_GE(shownIndex, 0) << "no page carries printed page 2";
    const QJsonObject shown = pages.at(shownIndex).toObject();
    ASSERT_LT(shownIndex + 1, pages.size()) << "the page shown first has no next page";
    const QJsonObject next = pages.at(shownIndex + 1).toObject();
    const QString shownKey = shown[QStringLiteral("书页号")].toString();

    // A plain sentence of that page: its own stretch (not a group's), both texts, and a
    // stretch well inside the unit audio, so that playing from the start would show.
    QJsonObject item;
    for (const QJsonValue &v : book.value(QStringLiteral("items")).toArray()) {
        const QJsonObject it = v.toObject();
        if (it[QStringLiteral("书页号")].toString() == shownKey && it[QStringLiteral("点击执行")].toString() == QStringLiteral("播放录音")
            && it[QStringLiteral("关联序号")].isNull() && it[QStringLiteral("英文")].isString()
            && it[QStringLiteral("中文描述")].isString() && it[QStringLiteral("英文")].toString().contains(QLatin1Char(' '))
            && jsonNumber(it[QStringLiteral("音频起点")]) > 1.0) {
            item = it;
            break;
        }
    }
    ASSERT_FALSE(item.isEmpty()) << "no plain sentence on page " << shownKey.toStdString();
    const double stretch = jsonNumber(item[QStringLiteral("音频终点")]) - jsonNumber(item[QStringLiteral("音频起点")]);
    const QString english = item[QStringLiteral("英文")].toString();
    const QString chinese = item[QStringLiteral("中文描述")].toString();
    ASSERT_GT(stretch, 0.5);

    QRect win;
    const QString reader = m_run.openReader(win);
    ASSERT_FALSE(reader.isEmpty()) << "the reader window did not come up";
    // Where the item is on the screen; pages come in reading order, the first gives the
    // design size of every page.
    const ReaderScreen screen(win, pages.first().toObject());
    const QPoint target = screen.itemCentre(shown, item);
    const QRect pageArea = screen.pageArea();

    // (b) Pointing at the sentence shows its texts in the bubble.
    const DeviceOutput device(m_audio);
    const qint64 beforeClick = device.frames();
    xdotool({QStringLiteral("mousemove"), QString::number(target.x()), QString::number(target.y())});
    // The bubble puts every English sentence on a line of its own: compare without blanks.
    const auto solid = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
    QString bubble;
    const bool bubbleShown = waitUntil([&] {
        for (const QString &w : windowsNamed(QRegularExpression::escape(chinese))) {
            const QString name = windowName(w);
            if (solid(name).contains(solid(english)) && name.contains(chinese)) {
                bubble = name;
                return true;
            }
        }
        return false;
    }, 20000);
    EXPECT_TRUE(bubbleShown) << "no bubble with \"" << chinese.toStdString() << "\" and \"" << english.toStdString() << '"';
    EXPECT_TRUE(bubble.startsWith(chinese)) << "the Chinese line comes first: " << bubble.toStdString();

    // (a) The click plays exactly the item's stretch.
    ASSERT_FALSE(device.firstSound(beforeClick)) << "sound before the click";
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    std::optional<qint64> start;
    ASSERT_TRUE(waitUntil([&] { return (start = device.firstSound(beforeClick)).has_value(); }, 20000))
        << "the click played nothing";
    // Listen on for three seconds of device time past the stretch: the next sentence of the
    // unit audio starts within that, so a stretch that runs on would be heard.
    const qint64 listen = static_cast<qint64>((stretch + 3.0) * kDeviceRate);
    ASSERT_TRUE(waitUntil([&] { return device.frames() >= *start + listen; }, 30000));
    const std::vector<float> heard = device.levels(*start, *start + listen);
    qint64 last = 0;
    for (size_t i = 0; i < heard.size(); ++i)
        if (heard[i] > kSilence)
            last = static_cast<qint64>(i);
    const double soundSeconds = static_cast<double>(last + 1) / kDeviceRate;
    // What the book holds there: the sounding part of the unit track inside the stretch.
    const korvana::test::Pcm track = m_run.unitTrack(shown[QStringLiteral("单元音频号")].toString());
    ASSERT_GT(track.rate, 0);
    const std::vector<float> expected =
        soundingPart(track, jsonNumber(item[QStringLiteral("音频起点")]), jsonNumber(item[QStringLiteral("音频终点")]));
    const double expectedSeconds = static_cast<double>(expected.size()) / track.rate;
    ASSERT_GT(expectedSeconds, 0.3) << "the stretch holds no speech";
    std::cout << "stretch " << stretch << " s, sounding in the track " << expectedSeconds << " s, heard "
              << soundSeconds << " s\n";
    // The same length, give or take the smear of the resampler and of the MP3 decoder around
    // the first and last sound (a few milliseconds each), and a stretch that stops at its end:
    // the unit track goes on with the next sentence after a short pause, which would add
    // at least that pause and that sentence.
    EXPECT_NEAR(soundSeconds, expectedSeconds, 0.03);
    EXPECT_LE(soundSeconds, stretch + 0.03) << "sound ran past the stretch";
    // And the same sentence: its loudness over time follows that of the track.
    const double likeness = correlation(envelope(std::vector<float>(heard.begin(), heard.begin() + last + 1), kDeviceRate),
                                 envelope(expected, track.rate));
    std::cout << "loudness correlation with the track " << likeness << "\n";
    EXPECT_GT(likeness, 0.9);

    // (c) 下一页 turns to the next page. Floating windows (the bubble) are left out of the
    // comparison wherever they were before or after.
    std::vector<QRect> floating;
    auto addFloating = [&] {
        for (const QString &w : windowsNamed(QStringLiteral(".")))
            if (const QRect r = windowRect(w); w != reader && !r.contains(pageArea))
                floating.push_back(r.adjusted(-2, -2, 2, 2));
    };
    addFloating();
    const QImage before = screenshot(m_run.workPath(), QStringLiteral("before.png"));
    ASSERT_FALSE(before.isNull());
    // The side panel's first row: 上一页 and 下一页, 65 x 30 pixels each, 8 pixels in.
    const QPoint nextButton = screen.control(QStringLiteral("cmdFanYe_1")).center();
    xdotool({QStringLiteral("mousemove"), QString::number(nextButton.x()), QString::number(nextButton.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    double share = 0;
    const bool turned = waitUntil([&] {
        addFloating();
        const QImage after = screenshot(m_run.workPath(), QStringLiteral("after.png"));
        share = after.isNull() ? 0 : changedShare(before, after, pageArea, floating);
        return share > 0.03;
    }, 20000, 300);
    EXPECT_TRUE(turned) << "the page area did not change (" << share * 100 << " % of pixels)";
    std::cout << "page area changed in " << share * 100 << " % of its pixels\n";

    // (d) Closing asks first; 确定 (the default, Return) ends the program.
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), reader});
    QString box;
    ASSERT_TRUE(waitUntil([&] {
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
        return waitUntil([&] {
            box = windowsNamed(QStringLiteral("^") + kTitle + QStringLiteral("$")).value(0);
            return !box.isEmpty();
        }, 15000);
    }, 40000, 0)) << "no exit question";
    EXPECT_EQ(m_reader.state(), QProcess::Running) << "the program ended without asking";
    QElapsedTimer answered;
    answered.start();
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), box});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(m_reader.waitForFinished(30000)) << "the program did not end after 确定";
    // Return answered, not the box's own ten-second countdown.
    std::cout << "ended " << answered.elapsed() << " ms after Return\n";
    EXPECT_LT(answered.elapsed(), 8000);
    EXPECT_EQ(m_reader.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_reader.exitCode(), 0);

    // The diary of the day ends with the end of studying.
    const QString diary = m_run.diaryOfTheDay();
    EXPECT_TRUE(diary.contains(QStringLiteral("开始学习"))) << diary.toStdString();
    EXPECT_TRUE(diary.endsWith(QStringLiteral("结束学习"))) << diary.toStdString();

    // The page read last is the one turned to: the settings keep its first printed number.
    EXPECT_EQ(mdlIniFile::ReadIniInt(QStringLiteral("shuye"), QStringLiteral("yeshu"), -1),
              static_cast<int>(jsonNumber(next[QStringLiteral("起始页数")])));
}

// The courseware video of the demo book: 动画 opens the animation window in the reader's
// place, 播放 plays the first file (the video) with moving pictures and its sound, a click
// on the middle of the progress bar jumps, and 返回 brings the reader back.
TEST_F(ReaderEndToEnd, PupilWatchesTheCoursewareVideoAndReturns)
{
    QRect place;
    ASSERT_NO_FATAL_FAILURE(openAnimationWindow(place));

    // 播放 at (105, 120) twips, 1005 x 360; the player right of the list from (3460, 660).
    const DeviceOutput device(m_audio);
    const qint64 before = device.frames();
    xdotool({QStringLiteral("mousemove"), QString::number(place.left() + 7 + 33), QString::number(place.top() + 8 + 12),
             QStringLiteral("click"), QStringLiteral("1")});
    const QRect playerArea(place.left() + 231 + 10, place.top() + 44 + 10, place.width() - 231 - 30, place.height() - 44 - 30);
    QImage first;
    ASSERT_TRUE(waitUntil([&] {
        first = screenshot(m_run.workPath(), QStringLiteral("video1.png"));
        return !first.isNull() && first.pixelColor(playerArea.center()) != QColor(Qt::white);
    }, 20000, 300)) << "no picture in the player";
    double share = 0;
    EXPECT_TRUE(waitUntil([&] {
        const QImage later = screenshot(m_run.workPath(), QStringLiteral("video2.png"));
        share = later.isNull() ? 0 : changedShare(first, later, playerArea, {});
        return share > 0.05;
    }, 10000, 300)) << "the picture did not move (" << share * 100 << " % of pixels changed)";
    std::cout << "player area changed in " << share * 100 << " % of its pixels\n";

    // The middle of the progress bar (105, 540 twips, 3255 wide).
    xdotool({QStringLiteral("mousemove"), QString::number(place.left() + 7 + 108), QString::number(place.top() + 36 + 3),
             QStringLiteral("click"), QStringLiteral("1")});
    // Its sound reached the device.
    EXPECT_TRUE(waitUntil([&] { return device.firstSound(before).has_value(); }, 20000)) << "no sound from the video";

    returnToReader(place);
    // No deciphered video in the program's temporary folder (the demo video is an FLV).
    const QDir tmp(QDir(m_run.workPath()).filePath(QStringLiteral("tmp")));
    for (const QString &name : tmp.entryList(QDir::Files | QDir::Hidden)) {
        QFile f(tmp.filePath(name));
        EXPECT_FALSE(f.open(QIODevice::ReadOnly) && f.read(3) == "FLV") << name.toStdString();
    }
}

TEST_F(ReaderEndToEnd, PupilPlaysTheCoursewareVectorMovieAndReturns)
{
    QRect place;
    ASSERT_NO_FATAL_FAILURE(openAnimationWindow(place));

    // The vector movie is the second of the list.
    playAnimation(place, 1);

    const auto stretchShown = [&](const QString &file) { return demoStretchShown(place, file); };
    int first = -1;
    // The first vector movie starts the web engine and the emulator: seconds on a busy machine.
    ASSERT_TRUE(waitUntil([&] { return (first = stretchShown(QStringLiteral("vector1.png"))) >= 0; }, 60000, 300))
        << "the vector movie did not show";
    int later = first;
    EXPECT_TRUE(waitUntil([&] {
        later = stretchShown(QStringLiteral("vector2.png"));
        return later > first;
    }, 15000, 300)) << "the movie did not move on from stretch " << first;
    std::cout << "vector movie showed stretch " << first << ", then " << later << "\n";
    // The web engine runs in the program's vector host, never in the program itself.
    const qint64 program = m_reader.processId();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("WebEngine")) << "the program mapped Qt WebEngine";
    QList<ProcessId> engine;
    for (const ProcessId &p : processFamily(program)) {
        if (processName(p.pid) == QLatin1String("korvana-vector"))
            engine += processFamily(p.pid);
    }
    EXPECT_GE(engine.size(), 3) << "no vector host with its engine's processes below the program";

    returnToReader(place);
    // Within 10 s of 返回 nothing of the engine runs any more.
    EXPECT_TRUE(waitUntil([&] { return std::none_of(engine.begin(), engine.end(), processAlive); }, 10000))
        << "the engine's processes stayed after the animation window closed";
    // No deciphered movie in the program's temporary folder.
    const QDir tmp(QDir(m_run.workPath()).filePath(QStringLiteral("tmp")));
    for (const QString &name : tmp.entryList(QDir::Files | QDir::Hidden)) {
        QFile f(tmp.filePath(name));
        EXPECT_FALSE(f.open(QIODevice::ReadOnly) && f.read(3) == "FWS") << name.toStdString();
    }
}

TEST_F(ReaderEndToEnd, AnUntrustedVectorMovieReachesNoServerAndPlaysInItsPlace)
{
    // A movie that tries every way out (script in the page, loading variables, XML and
    // movies, opening addresses in its window), protected as courseware is, third in the list.
    korvana::test::LoopbackServer server(korvana::test::LoopbackServer::Mode::Answer, 280000);
    ASSERT_TRUE(server.listening());
    QFile courseware(QDir(m_run.folder()).filePath(QStringLiteral("donghua/Unit 3 Outside 动画")));
    ASSERT_TRUE(courseware.open(QIODevice::WriteOnly));
    courseware.write(mdlDesA::CipherProtectedBytes(korvana::demo::untrustedMovie(server.url()), mdlDesA::AnimationKeyHex(), 1,
                                                   mdlDesA::kAnimationSizeFactor));
    courseware.close();

    QRect place;
    ASSERT_NO_FATAL_FAILURE(openAnimationWindow(place));
    playAnimation(place, 2);
    int first = -1;
    ASSERT_TRUE(waitUntil([&] { return (first = demoStretchShown(place, QStringLiteral("untrusted1.png"))) >= 0; }, 60000, 300))
        << "the movie did not show";
    int later = first;
    EXPECT_TRUE(waitUntil([&] {
        later = demoStretchShown(place, QStringLiteral("untrusted2.png"));
        return later > first;
    }, 15000, 300)) << "the movie did not move on from stretch " << first;
    std::cout << "untrusted movie showed stretch " << first << ", then " << later << "\n";
    // Still the animation window, and nothing reached the server.
    EXPECT_FALSE(windowsNamed(QStringLiteral("^动画课件$")).isEmpty());
    EXPECT_EQ(server.connections(), 0) << server.requests().join(QStringLiteral(", ")).toStdString();
    returnToReader(place);
    EXPECT_EQ(server.connections(), 0) << server.requests().join(QStringLiteral(", ")).toStdString();
}

} // namespace
