// The studio driven as a teacher would on a private X server: a new book from two scanned
// pages (PNG and JPEG) and the first page's recording, the proposed sentences and stretches
// accepted, the book built and tried in the reader, where a click on a sentence plays its
// stretch of the recording on the disk device.

#include "BuiltPath.h"
#include "DesktopDriver.h"
#include "ProposalFixtures.h"

#include "content/ProgramEnv.h"
#include "content/mdlIniFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace korvana::test;

// A missing or unreadable manifest gives an empty object, so the polls below just see no pages yet
// instead of failing.
QJsonObject manifestOf(const QString &folder)
{
    QFile f(QDir(folder).filePath(QStringLiteral("manifest.json")));
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject{};
}

// Keeps the items whose page-key field equals `pageKey`, in manifest order.
QJsonArray itemsOf(const QJsonObject &manifest, const QString &pageKey)
{
    QJsonArray out;
    for (const QJsonValue &v : manifest[QStringLiteral("items")].toArray()) {
        if (v.toObject()[QStringLiteral("书页号")].toString() == pageKey)
            out.append(v);
    }
    return out;
}

class StudioEndToEnd : public ::testing::Test
{
protected:
    // Only a failing test dumps the studio's merged output and the run's report.
    void TearDown() override
    {
        if (HasFailure()) {
            std::cerr << "studio output:\n" << m_studio.readAll().toStdString() << '\n';
            m_run.reportFailure();
        }
        // Kills a studio that is still running, so a later test cannot find its window by title.
        if (m_studio.state() != QProcess::NotRunning) {
            m_studio.kill();
            m_studio.waitForFinished(5000);
        }
    }

    // Starts the installed studio on `folder` with the program's environment: the disk
    // device as the speakers, which the reader it starts inherits.
    void startStudio(const QString &folder)
    {
        // Home, temporary and XDG folders point into the run's work area, so the studio's settings
        // stay inside the run. The SDL disk driver writes the played sound to `audioPath()`, which
        // `DeviceOutput` reads back later.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), m_run.workPath() + QStringLiteral("/home"));
        env.insert(QStringLiteral("TMPDIR"), m_run.workPath() + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_run.workPath() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_run.workPath() + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
        env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), m_run.audioPath());
        env.insert(QStringLiteral("SDL_DISKAUDIODELAY"), QStringLiteral("5"));
        m_studio.setProcessEnvironment(env);
        // Merged channels let the failure dump in TearDown show stderr too.
        m_studio.setProcessChannelMode(QProcess::MergedChannels);
        m_studio.start(m_run.file(QStringLiteral("korvana-studio")), {folder});
        ASSERT_TRUE(m_studio.waitForStarted(10000)) << m_studio.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] {
            // `value(0)` is an empty string while no window matches the title pattern, which keeps
            // the wait going.
            m_window = windowsNamed(QStringLiteral("^点读书制作")).value(0);
            return !m_window.isEmpty();
        }, 60000)) << "the studio's window did not come up";
    }

    // Keys to the studio's window, as typed.
    void keys(const QString &keySequence)
    {
        // Activating the window and waiting for it before each key sends the keys to the studio,
        // not to a dialog or the reader.
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keySequence});
    }

    // Opens a file through the studio's own file dialog, typing the file's whole path.
    void chooseFile(const QString &shortcut, const QString &dialogTitle, const QString &file)
    {
        keys(shortcut);
        QString dialog;
        ASSERT_TRUE(waitUntil([&] {
            dialog = windowsNamed(dialogTitle).value(0);
            return !dialog.isEmpty();
        }, 20000)) << "no dialog " << dialogTitle.toStdString();
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), dialog});
        // The path is typed into the dialog with a 5 ms delay between keys. Return then accepts
        // it, and the dialog closing is taken as the file being accepted.
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), file});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        ASSERT_TRUE(waitUntil([&] { return windowsNamed(dialogTitle).isEmpty(); }, 20000)) << "the dialog stayed open";
    }

    // Accepts the proposals once they are there: the accept key does nothing before.
    bool acceptUntil(const QString &folder, const std::function<bool(const QJsonObject &)> &accepted)
    {
        // Presses Ctrl+Return once a second for up to 120 s, checking the manifest after each
        // press until `accepted` holds.
        return waitUntil([&] {
            keys(QStringLiteral("ctrl+Return"));
            return accepted(manifestOf(folder));
        }, 120000, 1000);
    }

    InstalledProgram m_run{builtPath(KORVANA_E2E_INSTALL_DIR)};
    QProcess m_studio;  // korvana-studio
    QString m_window;   // its window
};

TEST_F(StudioEndToEnd, ScansAndARecordingBecomeABookWhoseSentencesPlayTheirStretches)
{
    QTemporaryDir material;
    const QList<PageLine> firstLines{{QStringLiteral("Look at the sun!")},
                                     {QStringLiteral("We have a big garden at home.")},
                                     {QStringLiteral("My mother likes green apples.")},
                                     {QStringLiteral("Where is the little cat?")}};
    const DrawnPage first = drawPage({firstLines, 1.2, 18.0, true, 7, 50});
    const DrawnPage second = drawPage({{{QStringLiteral("Look at the kite!")}, {QStringLiteral("It flies high in the sky.")}},
                                       -0.4, 14.0, false, 8, 50});
    const QString firstFile = material.filePath(QStringLiteral("scan-01.png"));
    const QString secondFile = material.filePath(QStringLiteral("scan-02.jpg"));
    // The second page is saved as JPEG at quality 85, so a lossy picture goes through the studio
    // as well as a PNG.
    ASSERT_TRUE(first.picture.save(firstFile));
    ASSERT_TRUE(second.picture.save(secondFile, "JPEG", 85));
    QStringList spoken;
    for (const DrawnSentence &s : first.sentences)
        spoken << s.text;
    const SpokenRecording recording = speakRecording({spoken, QStringLiteral("en-us"), 150, 0.6, 0.4, 1.0, -50.0, 2});
    ASSERT_FALSE(recording.audio.samples.empty());
    const QString trackFile = material.filePath(QStringLiteral("unit-1.wav"));
    {
        QFile wav(trackFile);
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        wav.write(wavFile(recording.audio));
    }

    // A new book: the first scan and its recording, then the second scan.
    const QString book = material.filePath(QStringLiteral("my-book"));
    ASSERT_NO_FATAL_FAILURE(startStudio(book));
    ASSERT_NO_FATAL_FAILURE(chooseFile(QStringLiteral("ctrl+p"), QStringLiteral("书页图或 PDF"), firstFile));
    // Each import is only confirmed once the studio has written it to the manifest.
    ASSERT_TRUE(waitUntil([&] { return manifestOf(book)[QStringLiteral("pages")].toArray().size() == 1; }, 20000));
    ASSERT_NO_FATAL_FAILURE(chooseFile(QStringLiteral("ctrl+t"), QStringLiteral("这一页的录音"), trackFile));
    ASSERT_TRUE(waitUntil([&] { return manifestOf(book)[QStringLiteral("audio")].toArray().size() == 1; }, 20000));

    // The sentences found on the first page, accepted as they are.
    const QString firstKey = manifestOf(book)[QStringLiteral("pages")].toArray().at(0).toObject()[QStringLiteral("书页号")].toString();
    keys(QStringLiteral("ctrl+r"));
    ASSERT_TRUE(acceptUntil(book, [&](const QJsonObject &m) { return !itemsOf(m, firstKey).isEmpty(); }))
        << "no sentences were proposed";
    const QJsonArray proposed = itemsOf(manifestOf(book), firstKey);
    ASSERT_EQ(proposed.size(), first.sentences.size());
    for (qsizetype i = 0; i < proposed.size(); ++i) {
        const QJsonObject item = proposed.at(i).toObject();
        EXPECT_EQ(item[QStringLiteral("英文")].toString(), first.sentences.at(i).text);
        const QRect twips(item[QStringLiteral("坐标左")].toInt(), item[QStringLiteral("坐标上")].toInt(),
                          item[QStringLiteral("坐标宽")].toInt(), item[QStringLiteral("坐标高")].toInt());
        const QRect ink = first.sentences.at(i).ink;
        // Manifest rectangles are in twips; dividing by 15 gives pixels at 96 dpi. Each proposed
        // box must lie within 10 px of the drawn sentence's ink.
        EXPECT_LE(edgeDistance(QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15), ink), 10);
    }

    // Their stretches in the recording, accepted.
    keys(QStringLiteral("ctrl+l"));
    ASSERT_TRUE(acceptUntil(book, [&](const QJsonObject &m) {
        const QJsonArray items = itemsOf(m, firstKey);
        // Only the last item's end is checked, as the sign that the stretches have been accepted.
        return !items.isEmpty() && items.last().toObject()[QStringLiteral("音频终点")].toDouble() > 0;
    })) << "no stretches were proposed";
    const QJsonArray aligned = itemsOf(manifestOf(book), firstKey);
    for (qsizetype i = 0; i < aligned.size(); ++i) {
        SCOPED_TRACE("sentence " + std::to_string(i));
        const QJsonObject item = aligned.at(i).toObject();
        // Each accepted stretch must lie within 0.15 s of the times the synthesizer reported for
        // that sentence.
        EXPECT_NEAR(item[QStringLiteral("音频起点")].toDouble(), recording.truth.at(i).start, 0.15);
        EXPECT_NEAR(item[QStringLiteral("音频终点")].toDouble(), recording.truth.at(i).end, 0.15);
    }
    // Screenshots go to KORVANA_STUDIO_SHOTS when it is set, to be looked at.
    const QString shots = qEnvironmentVariable("KORVANA_STUDIO_SHOTS", m_run.workPath());
    ASSERT_TRUE(QDir().mkpath(shots));
    QThread::msleep(1500); // the waveform is drawn on a worker thread
    screenshot(shots, QStringLiteral("studio-first-page.png"));

    // Space plays the selected sentence (the first one accepted) from its stretch, through
    // the reader's audio engine.
    const Pcm track = readWav(trackFile);
    ASSERT_GT(track.rate, 0);
    // Builds the sound an item should play: the part of the track between its start and end, at
    // the track's rate.
    const auto soundOf = [&](const QJsonObject &item) {
        return Sound{item[QStringLiteral("英文")].toString(),
                     soundingPart(track, jsonNumber(item[QStringLiteral("音频起点")]), jsonNumber(item[QStringLiteral("音频终点")])),
                     track.rate};
    };
    {
        const Sound expected = soundOf(aligned.at(0).toObject());
        // The studio has played nothing before this, so the match is searched from frame 0 of the
        // device file.
        const DeviceOutput studioDevice(m_run.audioPath());
        keys(QStringLiteral("space"));
        const std::optional<SoundMatch> match = awaitSound(studioDevice, 0, expected, 30000);
        ASSERT_TRUE(match) << "Space played nothing that could be compared";
        std::cout << "studio: heard " << match->seconds() << " s of " << expected.seconds() << " s, loudness correlation "
                  << match->likeness << "\n";
        // The heard length must match within 0.05 s, and the loudness correlation must exceed 0.9.
        EXPECT_NEAR(match->seconds(), expected.seconds(), 0.05);
        EXPECT_GT(match->likeness, 0.9);
    }

    // The second scan, its sentences accepted too.
    ASSERT_NO_FATAL_FAILURE(chooseFile(QStringLiteral("ctrl+p"), QStringLiteral("书页图或 PDF"), secondFile));
    ASSERT_TRUE(waitUntil([&] { return manifestOf(book)[QStringLiteral("pages")].toArray().size() == 2; }, 20000));
    const QString secondKey = manifestOf(book)[QStringLiteral("pages")].toArray().at(1).toObject()[QStringLiteral("书页号")].toString();
    keys(QStringLiteral("ctrl+r"));
    ASSERT_TRUE(acceptUntil(book, [&](const QJsonObject &m) { return itemsOf(m, secondKey).size() == 2; }));
    screenshot(shots, QStringLiteral("studio-second-page.png"));

    // 试读: the quiet pupil's settings in the try-out folder, then the build and the reader.
    korvana::setProgramFolder(QDir(book).filePath(QStringLiteral("试读")));
    ASSERT_TRUE(QDir().mkpath(korvana::programFolder()));
    ASSERT_TRUE(m_run.writeQuietPupilSettings());
    ASSERT_NE(mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("yeshu"), QStringLiteral("1")), 0);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    // F5 builds the book and opens the reader. The wait needs both the reader window and a second
    // window with the given title.
    keys(QStringLiteral("F5"));
    QString reader;
    ASSERT_TRUE(waitUntil([&] {
        reader = windowsNamed(QStringLiteral("^小学英语点读 \\[")).value(0);
        return !reader.isEmpty() && !windowsNamed(QStringLiteral("调整朗读语速")).isEmpty();
    }, 60000)) << "the reader did not open on the built book";
    QRect win;
    // Reads the geometry twice, 300 ms apart, until it holds still and is wider than the side
    // panel, so the click point is computed from a settled window.
    ASSERT_TRUE(waitUntil([&] {
        const QRect a = windowRect(reader);
        QThread::msleep(300);
        win = windowRect(reader);
        return a == win && win.width() > ReaderScreen::kSidePanelPx;
    }, 20000));

    // Inspects the built book with the book tool; its JSON output must hold both pages.
    const ToolResult inspected = m_run.book({QStringLiteral("inspect"), QDir(book).filePath(QStringLiteral("korvana.dat"))});
    ASSERT_EQ(inspected.exitCode, 0) << inspected.out.toStdString();
    const QJsonObject built = QJsonDocument::fromJson(inspected.out.toUtf8()).object();
    const QJsonArray pages = built[QStringLiteral("pages")].toArray();
    ASSERT_EQ(pages.size(), 2);
    QJsonObject item;
    // Picks the first page's second sentence by page key and text. Its stretch must be longer than
    // 0.3 s for the match to mean something.
    for (const QJsonValue &v : built[QStringLiteral("items")].toArray()) {
        const QJsonObject it = v.toObject();
        if (it[QStringLiteral("书页号")].toString() == firstKey && it[QStringLiteral("英文")].toString() == first.sentences.at(1).text)
            item = it;
    }
    ASSERT_FALSE(item.isEmpty());
    const Sound expected = soundOf(item);
    ASSERT_GT(expected.seconds(), 0.3);

    // Maps the item's place on the page to a screen point inside the settled reader window.
    const ReaderScreen screen(win, pages.first().toObject());
    const QPoint target = screen.itemCentre(pages.first().toObject(), item);
    const DeviceOutput device(m_run.audioPath());
    xdotool({QStringLiteral("mousemove"), QString::number(target.x()), QString::number(target.y())});
    QThread::msleep(500);
    // Counting device frames before the click makes only the sound played after it count.
    const qint64 beforeClick = device.frames();
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    const std::optional<SoundMatch> match = awaitSound(device, beforeClick, expected, 30000);
    ASSERT_TRUE(match) << "the click played nothing that could be compared";
    std::cout << "heard " << match->seconds() << " s of " << expected.seconds() << " s, loudness correlation "
              << match->likeness << "\n";
    screenshot(shots, QStringLiteral("reader-on-built-book.png"));
    EXPECT_NEAR(match->seconds(), expected.seconds(), 0.05);
    EXPECT_GT(match->likeness, 0.9);
}

} // namespace
