// The animation window offscreen, in the place of a stand-in reader, on protected videos
// made by ffmpeg at test time.

#include "AudioTestSupport.h"
#include "TestFolder.h"
#include "TestVideos.h"

#include "extras/AnimationFiles.h"
#include "extras/AnimationPlayer.h"
#include "extras/VectorPlayer.h"
#include "extras/VideoPlayer.h"
#include "extras/frmDongHua.h"
#include "content/SwfWriter.h"
#include "ui/ReaderHandOver.h"
#include "ui/mdlMegBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvana::test;
using korvana::extras::OpenAnimationWindow;
using korvana::extras::VideoPlayer;
using korvana::ui::ReaderHandOver;

namespace {

struct Media
{
    // dir must stay declared first: members are built in order, and both videos are written into
    // it.
    QTemporaryDir dir;
    // Large enough that the protected form enciphers its head and tail.
    QByteArray video = [this] {
        // 100 frames, which the play test expects as TotalFrames 100 with last frame 99;
        // mp4Recipe(50) below gives the 50-frame movie the other tests check.
        VideoRecipe r = flvRecipe(100);
        r.grain = true;
        return makeVideo(dir, r, 320, 240);
    }();
    QByteArray mp4 = makeVideo(dir, mp4Recipe(50));
};

const Media &media()
{
    // Built on first use and kept for the whole test program, so ffmpeg runs once however many
    // tests share the videos.
    static const Media m;
    return m;
}

// Files in the temporary folder that did not exist when the watch began and hold the
// start of a plain movie.
class TempFolderWatch
{
public:
    explicit TempFolderWatch(const QByteArray &plain)
        : m_head(plain.left(4096))
    {
        // Snapshots the names already in the temporary folder, hidden ones included, so only files
        // made later are judged.
        for (const QString &name : QDir::temp().entryList(QDir::Files | QDir::Hidden))
            m_before.insert(name);
    }
    // Looks once; true while no such file was ever seen.
    bool clean()
    {
        for (const QString &name : QDir::temp().entryList(QDir::Files | QDir::Hidden)) {
            if (m_before.contains(name))
                continue;
            QFile f(QDir::temp().filePath(name));
            // A new file counts when its first bytes, up to 16, equal the plain movie's, as a
            // deciphered copy on disk would. An empty movie gives n of 0, so nothing ever counts
            // for it.
            const qsizetype n = std::min<qsizetype>(16, m_head.size());
            if (n > 0 && f.open(QIODevice::ReadOnly) && f.read(n) == m_head.left(n) && !m_seen.contains(name))
                m_seen << name;
        }
        // Names stay in m_seen once found, so clean() remains false even after such a file is
        // deleted again.
        return m_seen.isEmpty();
    }
    QStringList seen() const { return m_seen; }

private:
    QByteArray m_head;
    QSet<QString> m_before;
    QStringList m_seen;
};

class AnimationWindow : public ::testing::Test
{
protected:
    AnimationWindow()
    {
        // The window under test takes this widget's size and hides it, and the host's stop
        // callback counts its calls in stops.
        reader->setGeometry(100, 80, 900, 620);
        reader->show();
        ReaderHandOver::setHost({reader.get(), [this] { ++stops; }, [] { return false; }});
        QDir(folder.path()).mkdir(QStringLiteral("donghua"));
    }
    ~AnimationWindow() override
    {
        delete window.data();
        ReaderHandOver::clearHost();
    }

    void put(const QString &name, const QByteArray &plain)
    {
        QFile f(folder.file(QStringLiteral("donghua/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Stored in protected form, since the window is expected to read it that way.
        f.write(protectAnimation(plain));
    }
    void open()
    {
        // A second call while a window is open returns that same window, as the hand-over test
        // checks.
        window = OpenAnimationWindow();
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    }
    void click(QWidget *w, QPoint at = {-1, -1})
    {
        // (-1, -1) stands for the widget's centre.
        if (at.x() < 0)
            at = w->rect().center();
        // The click goes to the top-level window handle, so the point is mapped from the widget
        // into window coordinates.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, w->mapTo(window.data(), at));
    }
    void choose(const QString &name)
    {
        const auto found = window->lstDongHua->findItems(name, Qt::MatchExactly);
        // Exactly one exact match is required, so the names a test uses must be unique in the
        // list.
        ASSERT_EQ(found.size(), 1);
        window->lstDongHua->setCurrentItem(found.first());
    }
    VideoPlayer *player() const { return qobject_cast<korvana::extras::AnimationPlayer *>(window->Flash)->video(); }

    TestFolder folder;
    std::unique_ptr<QWidget> reader = std::make_unique<QWidget>();
    int stops = 0;
    // The QPointer becomes null when the window is deleted after 返回, which the tests wait for.
    QPointer<frmDongHua> window;
};

TEST_F(AnimationWindow, ListsTheNamesWithoutAnExtensionAndEmptyFolderLeavesPlayWithoutEffect)
{
    for (const char *name : {"第二课", "lesson 1", "notes.txt", "clip.flv"})
        put(QString::fromUtf8(name), "x");
    open();
    // Only the two names without an extension are listed, lesson 1 first, and the first row is
    // current.
    ASSERT_EQ(window->lstDongHua->count(), 2);
    EXPECT_EQ(window->lstDongHua->item(0)->text(), QStringLiteral("lesson 1"));
    EXPECT_EQ(window->lstDongHua->item(1)->text(), QStringLiteral("第二课"));
    EXPECT_EQ(window->lstDongHua->currentRow(), 0);
    click(window->cmdFanHui);
    ASSERT_TRUE(waitFor([&] { return window.isNull(); }, 2000));

    // The list is read when the window opens, so emptying the folder and reopening shows no
    // entries; 播放 then loads nothing and TotalFrames stays -1.
    for (const QString &name : QDir(folder.file(QStringLiteral("donghua"))).entryList(QDir::Files))
        QFile::remove(folder.file(QStringLiteral("donghua/") + name));
    open();
    EXPECT_EQ(window->lstDongHua->count(), 0);
    click(window->cmdBoFang);
    EXPECT_TRUE(window->txtDongHua->text().isEmpty());
    EXPECT_EQ(window->Flash->TotalFrames(), -1);
}

TEST_F(AnimationWindow, TakesTheReadersPlaceAndGivesItBackWithTheCleanupTimerEndingAtItsFirstTick)
{
    put(QStringLiteral("a"), "x");
    open();
    // Opening calls the host's stop callback once, hides the reader and takes its size.
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(reader->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("动画课件"));
    EXPECT_EQ(window->size(), reader->size());
    EXPECT_EQ(OpenAnimationWindow(), window.data());
    EXPECT_TRUE(window->tmrJingDu.isActive());
    EXPECT_EQ(window->tmrJingDu.interval(), 100);
    EXPECT_EQ(window->imgDongHua->toolTip(), QStringLiteral("点击改变播放进度"));
    EXPECT_EQ(window->lblDongHuaZhenShu->text(), QStringLiteral("0"));
    // The player fills the room right of the list.
    EXPECT_EQ(window->Flash->geometry().left(), window->lstDongHua->geometry().right() + 1 + 7);

    // Closing shows the reader again and starts the leftover cleanup owned by the reader; with
    // nothing pending it ends at its first tick, 1000 ms later, inside the 3 s wait.
    click(window->cmdFanHui);
    ASSERT_TRUE(waitFor([&] { return window.isNull(); }, 2000));
    EXPECT_TRUE(reader->isVisible());
    auto &cleanup = korvana::extras::LeftoverVideoCleanup::of(reader.get());
    EXPECT_TRUE(cleanup.timer().isActive());
    EXPECT_TRUE(waitFor([&] { return !cleanup.timer().isActive(); }, 3000));
}

TEST_F(AnimationWindow, PlaysAProtectedVideoFromMemoryResumesAndSeeksByTheBar)
{
    const QString name = QStringLiteral("第一课 Hello");
    put(name, media().video);
    // Without this difference the temp-folder watch could not tell a deciphered copy from the
    // protected file.
    ASSERT_NE(protectAnimation(media().video), media().video) << "the test video is stored plain";
    TempFolderWatch temp(media().video);
    open();
    choose(name);
    click(window->cmdBoFang);
    EXPECT_EQ(window->txtDongHua->text(), name);
    ASSERT_EQ(window->Flash->TotalFrames(), 100);
    // The frame label shows the last frame, which is TotalFrames less one.
    EXPECT_EQ(window->lblDongHuaZhenShu->text(), QStringLiteral("99"));
    EXPECT_EQ(window->lastFrame(), 99);
    EXPECT_TRUE(window->Flash->Playing());
    EXPECT_TRUE(window->cmdTingZhi->isEnabled());
    EXPECT_FALSE(window->Flash->loop());
    // Every poll also checks that no plain copy has appeared in the temporary folder, so the movie
    // must play from memory.
    ASSERT_TRUE(waitFor([&] { return temp.clean() && window->Flash->FrameNum() >= 12; }, 5000));
    EXPECT_GT(window->picDongHua->width(), 0);
    EXPECT_GE(frameShownIn(player()->shownImage()), 10);

    click(window->cmdTingZhi);
    EXPECT_FALSE(window->Flash->Playing());
    EXPECT_FALSE(window->tmrJingDu.isActive());
    const int stoppedAt = window->Flash->FrameNum();

    // A second 播放 only resumes: the file is not read again (it is gone now).
    QFile::remove(folder.file(QStringLiteral("donghua/") + name));
    // Resuming must not read the file again; it has been deleted, and a fresh read would leave
    // nothing loaded, as in the deleted-file case below.
    click(window->cmdBoFang);
    EXPECT_TRUE(window->Flash->Playing());
    EXPECT_GE(window->Flash->FrameNum(), stoppedAt);
    ASSERT_TRUE(waitFor([&] { return temp.clean() && window->Flash->FrameNum() > stoppedAt + 3; }, 5000));

    // The middle of the bar: the middle frame, still playing.
    click(window->imgDongHua, QPoint(window->imgDongHua->width() / 2, 2));
    // Half the bar with last 99 gives about 49 or 50, hence the tolerance of one frame; the filled
    // part is then about half of shpDongHua's width.
    EXPECT_NEAR(window->Flash->FrameNum(), 50, 1);
    EXPECT_TRUE(window->Flash->Playing());
    EXPECT_NEAR(window->picDongHua->width(), window->shpDongHua->width() / 2, 2);
    ASSERT_TRUE(waitFor([&] { return temp.clean() && frameShownIn(player()->shownImage()) >= 50; }, 5000));

    // Played to its end, the bar is full and the progress timer stops.
    ASSERT_TRUE(waitFor([&] { return temp.clean() && !window->Flash->Playing(); }, 5000));
    // The progress timer stops once the movie has ended, and the bar then fills shpDongHua at
    // frame 99.
    ASSERT_TRUE(waitFor([&] { return !window->tmrJingDu.isActive(); }, 1000));
    EXPECT_EQ(window->Flash->FrameNum(), 99);
    EXPECT_EQ(window->picDongHua->width(), window->shpDongHua->width());
    EXPECT_TRUE(temp.clean()) << temp.seen().join(QLatin1Char(' ')).toStdString();
}

TEST_F(AnimationWindow, ACoursewareNameNeverDeletesAFile)
{
    // Names that look like a player address with a video file after "?file=" (a name holds
    // no "/", so the files are in the working folder): neither the next movie nor the
    // closing of the window may delete what they name.
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QStringList victims = {QStringLiteral("victim"), QStringLiteral("second victim")};
    for (const QString &victim : victims) {
        QFile f(work.filePath(victim));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the pupil's file");
    }
    const QString before = QDir::currentPath();
    // A name holds no slash, so a path read after ?file= would point into the working folder,
    // where the victims are placed.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    // The working folder goes back whatever happens below.
    struct Back
    {
        QString to;
        // Restores the working folder on any exit, including an ASSERT's early return.
        ~Back() { QDir::setCurrent(to); }
    } back{before};

    const QStringList names = {QStringLiteral("x?file=") + victims[0], QStringLiteral("y?file=") + victims[1],
                               QStringLiteral("z")};
    for (const QString &name : names)
        put(name, media().mp4);
    open();
    // 停止 keeps a movie whatever its name.
    for (const QString &name : {names[2], names[1]}) {
        choose(name);
        click(window->cmdBoFang);
        click(window->cmdTingZhi);
        // 停止 must leave the movie loaded whatever its name, hence the 50 frames after it.
        EXPECT_EQ(window->Flash->TotalFrames(), 50) << name.toStdString();
    }
    // The next movie after one, and the close with one loaded.
    for (const QString &name : {names[1], names[0]}) {
        choose(name);
        click(window->cmdBoFang);
        // Playing the next movie replaces the loaded one, and the last pass leaves names[0] loaded
        // when the window closes.
        EXPECT_EQ(window->Flash->TotalFrames(), 50) << name.toStdString();
    }
    click(window->cmdFanHui);
    ASSERT_TRUE(waitFor([&] { return window.isNull(); }, 2000));
    auto &cleanup = korvana::extras::LeftoverVideoCleanup::of(reader.get());
    // Waiting for the cleanup timer to end lets any deletion it would make happen before the
    // victims are checked.
    EXPECT_TRUE(waitFor([&] { return !cleanup.timer().isActive(); }, 3000));
    for (const QString &victim : victims)
        EXPECT_TRUE(QFileInfo::exists(work.filePath(victim))) << victim.toStdString();
}

TEST_F(AnimationWindow, UnderTheAdministratorAccountNoVectorMoviePlaysAndThePupilIsToldOnce)
{
    korvana::swf::MovieWriter shapes(8, QSize(200, 150), 12);
    shapes.backgroundColour(0x336699);
    for (int i = 0; i < 12; ++i)
        shapes.showFrame();
    put(QStringLiteral("vector one"), shapes.bytes());
    put(QStringLiteral("vector two"), shapes.bytes(true));
    put(QStringLiteral("video"), media().mp4);
    QStringList told;
    // Every message box is answered with 0 and its text recorded, so no dialog blocks the test.
    const mdlMegBox::ScopedResponder responder([&told](const mdlMegBox::Request &r) {
        told << r.message;
        return qint16(0);
    });
    // Forces the administrator check to true; Restore puts back the empty check and resets the
    // notice however the test ends.
    korvana::extras::VectorPlayer::setAdministratorCheck([] { return true; });
    korvana::extras::resetAdministratorNotice();
    struct Restore
    {
        ~Restore()
        {
            korvana::extras::VectorPlayer::setAdministratorCheck({});
            korvana::extras::resetAdministratorNotice();
        }
    } restore;

    open();
    // Three attempts, one of them repeated, load nothing and start no engine, yet the notice is
    // shown only once.
    for (const QString &name : {QStringLiteral("vector one"), QStringLiteral("vector two"), QStringLiteral("vector one")}) {
        SCOPED_TRACE(name.toStdString());
        choose(name);
        click(window->cmdBoFang);
        EXPECT_EQ(window->Flash->TotalFrames(), -1);
        EXPECT_EQ(window->lblDongHuaZhenShu->text(), QStringLiteral("0"));
        const auto *vector = qobject_cast<korvana::extras::AnimationPlayer *>(window->Flash)->vector();
        ASSERT_NE(vector, nullptr);
        EXPECT_FALSE(vector->engineStarted());
        QTest::qWait(50);
    }
    EXPECT_EQ(told, QStringList{korvana::extras::kAdministratorNotice});
    // Videos still play.
    choose(QStringLiteral("video"));
    click(window->cmdBoFang);
    // Videos are not affected: the mp4 plays and no further message comes.
    EXPECT_EQ(window->Flash->TotalFrames(), 50);
    EXPECT_TRUE(window->Flash->Playing());
    EXPECT_EQ(told.size(), 1);
}

TEST_F(AnimationWindow, AnythingThatIsNotAMovieShowsNothingAndTheWindowGoesOn)
{
    const QByteArray flv = media().video;
    struct Row
    {
        const char *name;
        QByteArray plain;
    } rows[] = {
        {"random", QByteArray(1'200'000, '\x33')},
        {"empty", QByteArray()},
        {"lzma swf", QByteArray("ZWS\x0d") + QByteArray(64, '\0')},
        {"swf cut in its header", QByteArray("FWS\x08\x15\0\0\0") + QByteArray::fromHex("500004")},
        {"swf without frames", QByteArray("FWS\x08\x15\0\0\0") + QByteArray::fromHex("500004B0000007D000001900000000")},
        {"flv header only", flv.left(13)},
    };
    for (const Row &r : rows)
        put(QString::fromLatin1(r.name), r.plain);
    put(QStringLiteral("video"), media().mp4);
    put(QStringLiteral("will be deleted"), media().mp4);
    open();

    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // An empty movie has no head to compare, so for that row this watch can never see a copy.
        TempFolderWatch temp(r.plain);
        choose(QString::fromLatin1(r.name));
        const auto *animation = qobject_cast<korvana::extras::AnimationPlayer *>(window->Flash);
        // Recorded before 播放 because an engine started when the window opened may still run; the
        // row must not change that state.
        const bool engineBefore = animation->vector() && animation->vector()->engineStarted();
        click(window->cmdBoFang);
        EXPECT_EQ(window->Flash->TotalFrames(), -1);
        EXPECT_FALSE(window->Flash->Playing());
        EXPECT_TRUE(player()->shownImage().isNull());
        // Vector movies the emulator could not play are refused before the engine: they
        // start no engine (one started as the window opened may run) and reach none.
        const auto *vector = animation->vector();
        EXPECT_EQ(vector && vector->engineStarted(), engineBefore);
        if (vector) {
            // A refused movie keeps none of its bytes and shows no loading state.
            EXPECT_EQ(vector->heldMovieBytes(), 0);
            EXPECT_FALSE(vector->loadingShown());
        }
        EXPECT_EQ(window->lblDongHuaZhenShu->text(), QStringLiteral("0"));
        EXPECT_TRUE(temp.clean());
    }

    // A video replaced by a file that is none stops that video.
    choose(QStringLiteral("video"));
    click(window->cmdBoFang);
    ASSERT_EQ(window->Flash->TotalFrames(), 50);
    choose(QStringLiteral("random"));
    // A non-movie chosen after a playing video unloads the video, leaving TotalFrames at -1.
    click(window->cmdBoFang);
    EXPECT_EQ(window->Flash->TotalFrames(), -1);

    // Deleted while the list was shown.
    QFile::remove(folder.file(QStringLiteral("donghua/will be deleted")));
    choose(QStringLiteral("will be deleted"));
    // The file went after the list was shown; 播放 loads nothing and clears the name box.
    click(window->cmdBoFang);
    EXPECT_EQ(window->Flash->TotalFrames(), -1);
    EXPECT_TRUE(window->txtDongHua->text().isEmpty());

    // The window still plays what is there.
    choose(QStringLiteral("video"));
    click(window->cmdBoFang);
    // The window still plays a real movie after every failure above.
    EXPECT_EQ(window->Flash->TotalFrames(), 50);
    EXPECT_TRUE(window->Flash->Playing());
}

} // namespace
