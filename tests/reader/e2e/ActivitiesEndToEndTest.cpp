// The page's activities as a pupil uses them in the installed program, on a private X
// server with a window manager: 全读 reads the shown page aloud, and the listening test
// (听力) is answered by clicking the region of each item read aloud until the viewer of the
// day's records takes the reader's place. What reached the speakers is read back from SDL's
// disk device and compared, loudness envelope against loudness envelope, with the stretches
// of the book's unit track and with the effect files.

#include "BuiltPath.h"
#include "DesktopDriver.h"
#include "content/mdlIniFile.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace korvana::test;

const QString kPlay = QStringLiteral("播放录音");
const QString kAskable = QStringLiteral("可以选择");
// How closely a heard sound's loudness must follow the expected one.
constexpr double kLikeness = 0.85;
// How far the heard sounding length may be from the expected one, seconds: the smear of the
// resampler and of the decoders around the first and last sound.
constexpr double kLengthTolerance = 0.06;

QString text(const QJsonObject &o, const char *field)
{
    return o[QString::fromUtf8(field)].toString();
}

double num(const QJsonObject &o, const char *field)
{
    return jsonNumber(o[QString::fromUtf8(field)]);
}

int group(const QJsonObject &item)
{
    return static_cast<int>(num(item, "关联序号"));
}

class ActivitiesEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings of this pupil: nothing reads aloud under a merely passing mouse, no web
        // page opens at exit, full reading does not repeat the page, and the daily tip
        // starts minimised instead of lying over the page.
        ASSERT_TRUE(m_run.writeQuietPupilSettings());
        ASSERT_NE(mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("quanduofanfu"), QStringLiteral("没选")), 0);

        // The book as the program will load it; with no saved page the reader opens the
        // page that carries printed page 2.
        const QJsonObject book = m_run.inspect();
        ASSERT_TRUE(book.value(QStringLiteral("loaded")).toBool());
        const QJsonArray pages = book.value(QStringLiteral("pages")).toArray();
        const qsizetype shown = pageWithPrinted(pages, 2);
        ASSERT_GE(shown, 0) << "no page carries printed page 2";
        m_page = pages.at(shown).toObject();
        m_firstPage = pages.first().toObject();
        const QString key = text(m_page, "书页号");
        for (const QJsonValue &v : book.value(QStringLiteral("items")).toArray())
            if (text(v.toObject(), "书页号") == key)
                m_items.push_back(v.toObject());
        std::sort(m_items.begin(), m_items.end(),
                  [](const QJsonObject &a, const QJsonObject &b) { return num(a, "顺序") < num(b, "顺序"); });
        ASSERT_GE(m_items.size(), 5u) << "page " << key.toStdString() << " has too few items";
        m_track = m_run.unitTrack(text(m_page, "单元音频号"));
        ASSERT_GT(m_track.rate, 0);

        m_reader = m_run.openReader(m_window);
        ASSERT_FALSE(m_reader.isEmpty()) << "the reader window did not come up";
        m_screen.emplace(m_window, m_firstPage);
    }

    void TearDown() override
    {
        if (HasFailure())
            m_run.reportFailure();
    }

    // What an item sounds like when it plays: a further line of a sentence group plays the
    // whole group from its first line's stretch.
    Sound soundOf(const QJsonObject &item) const
    {
        QJsonObject source = item;
        if (group(item) != 0)
            source = *std::find_if(m_items.begin(), m_items.end(),
                                   [&](const QJsonObject &o) { return group(o) == group(item); });
        return Sound{text(item, "英文"), soundingPart(m_track, num(source, "音频起点"), num(source, "音频终点")), m_track.rate};
    }

    void click(QPoint at)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
    }

    // Moves the pointer off the reader (a button under it would be drawn lit) to a corner
    // of the screen that no window of the program covers.
    void parkPointer()
    {
        const QStringList size = xdotool({QStringLiteral("getdisplaygeometry")}).split(QLatin1Char(' '));
        ASSERT_EQ(size.size(), 2);
        const int w = size[0].toInt();
        const int h = size[1].toInt();
        // The window with its frame and a margin.
        const QRect taken = m_window.adjusted(-40, -60, 40, 40);
        for (const QPoint corner : {QPoint(w - 3, h - 3), QPoint(2, h - 3), QPoint(w - 3, 2)}) {
            if (!taken.contains(corner)) {
                pointerTo(corner);
                return;
            }
        }
        FAIL() << "the reader covers the whole screen";
    }

    // The middle of a button where its caption is drawn, clear of its focus ring, as now on
    // the screen.
    QImage captionOf(QRect button, const QString &name)
    {
        const QRect middle(button.center() - QPoint(30, 6), QSize(60, 12));
        return screenshot(m_run.workPath(), name).copy(middle);
    }

    // The first sound heard at or after `cursor` frames past `origin` on the device, compared
    // with `expected` (see matchFirstSound); its frames count from `origin`. Only the output
    // from the cursor on is read.
    std::optional<SoundMatch> matchNext(qint64 origin, qint64 cursor, const Sound &expected) const
    {
        std::optional<SoundMatch> m =
            matchFirstSound(m_device.levels(origin + cursor, m_device.frames()), 0, expected);
        if (m) {
            m->onset += cursor;
            m->end += cursor;
        }
        return m;
    }

    // Waits for the first sound at or after `cursor` (an index into the output heard since
    // `origin`) and tells which of `candidates` it is: the one whose loudness follows it
    // best among those of about its length. Nothing when no sound came in time or none of
    // the candidates has its length.
    struct Heard
    {
        size_t which = 0; // index into the candidates
        SoundMatch match; // where and how well
        double runnerUp = 0; // the next best likeness, for the record
    };
    std::optional<Heard> waitForOneOf(qint64 origin, qint64 cursor, const std::vector<Sound> &candidates, int timeoutMs)
    {
        std::vector<std::optional<SoundMatch>> matches;
        const bool complete = waitUntil([&] {
            matches.clear();
            for (const Sound &s : candidates)
                matches.push_back(matchNext(origin, cursor, s));
            return std::all_of(matches.begin(), matches.end(), [](const auto &m) { return m.has_value(); });
        }, timeoutMs, 200);
        if (!complete)
            return std::nullopt;
        std::optional<Heard> best;
        double runnerUp = -1;
        for (size_t i = 0; i < candidates.size(); ++i) {
            const SoundMatch &m = *matches[i];
            if (std::abs(m.seconds() - candidates[i].seconds()) > kLengthTolerance)
                continue;
            if (!best || m.likeness > best->match.likeness) {
                if (best)
                    runnerUp = std::max(runnerUp, best->match.likeness);
                best = Heard{i, m, 0};
            } else {
                runnerUp = std::max(runnerUp, m.likeness);
            }
        }
        if (best)
            best->runnerUp = runnerUp;
        return best;
    }

    InstalledProgram m_run{korvana::test::builtPath(KORVANA_E2E_INSTALL_DIR)};
    DeviceOutput m_device{m_run.audioPath()};   // the speakers
    QJsonObject m_page;                         // the page shown first
    QJsonObject m_firstPage;                    // gives the design size of every page
    std::vector<QJsonObject> m_items;           // the shown page's items in reading order
    Pcm m_track;                                // the shown page's unit track
    QString m_reader;                           // the reader window's id
    QRect m_window;                             // and its place on the screen
    std::optional<ReaderScreen> m_screen;       // where things are in it
};

TEST_F(ActivitiesEndToEnd, FullReadingPlaysEachItemOnceInReadingOrderThenTheEndEffect)
{
    // What the pupil should hear: every item that plays, in reading order; a sentence group
    // once, from its first line; then the end effect.
    std::vector<Sound> expected;
    int lastGroup = 0;
    int furtherLines = 0;
    for (const QJsonObject &item : m_items) {
        ASSERT_EQ(text(item, "点击执行").toStdString(), kPlay.toStdString()) << "the page should hold only items that play";
        if (group(item) != 0 && group(item) == lastGroup) {
            ++furtherLines;
            continue;
        }
        lastGroup = group(item);
        expected.push_back(soundOf(item));
        ASSERT_GT(expected.back().seconds(), 0.2) << "no speech in " << expected.back().name.toStdString();
    }
    ASSERT_GE(furtherLines, 1) << "the page should hold a sentence group of two lines";
    expected.push_back(m_run.effect(QStringLiteral("全读完成.wav")));

    // 全读: the side panel's fourth row, below 上一页/下一页, the page number and 目录.
    const QRect button = m_screen->control(QStringLiteral("cmdQuanDu"));
    parkPointer();
    const QImage idle = captionOf(button, QStringLiteral("idle.png"));
    ASSERT_FALSE(idle.isNull());
    const qint64 origin = m_device.frames();
    click(button.center());

    // While reading, the button offers to stop.
    parkPointer();
    const QRect whole(QPoint(0, 0), idle.size());
    double whileReading = 0;
    EXPECT_TRUE(waitUntil([&] {
        whileReading = changedShare(idle, captionOf(button, QStringLiteral("reading.png")), whole, {});
        return whileReading > 0.05;
    }, 20000, 300)) << "the caption did not change when reading started";

    // Each expected sound must be the next thing heard: the next sound after the one before
    // follows its loudness and has its length, so that a skipped, repeated or extra item,
    // or a further line read on its own, breaks the chain.
    qint64 cursor = 0;
    std::vector<SoundMatch> heard;
    while (heard.size() < expected.size()) {
        const Sound &next = expected[heard.size()];
        std::optional<SoundMatch> m;
        ASSERT_TRUE(waitUntil([&] { return (m = matchNext(origin, cursor, next)).has_value(); }, 60000,
                              200))
            << "nothing more heard after " << heard.size() << " of " << expected.size() << " sounds";
        std::cout << next.name.toStdString() << ": at " << static_cast<double>(m->onset) / kDeviceRate << " s, "
                  << m->seconds() << " s of " << next.seconds() << " s, likeness " << m->likeness << '\n';
        ASSERT_GT(m->likeness, kLikeness) << "sound " << heard.size() + 1 << " is not \"" << next.name.toStdString() << '"';
        ASSERT_NEAR(m->seconds(), next.seconds(), kLengthTolerance) << "sound " << heard.size() + 1 << ", \""
                                                                     << next.name.toStdString() << '"';
        heard.push_back(*m);
        cursor = pastMatch(*m, next);
    }

    // Then reading is over: nothing more for several seconds of device time, longer than a
    // slot between two items.
    const qint64 quiet = cursor + 12 * kDeviceRate;
    ASSERT_TRUE(waitUntil([&] { return m_device.frames() - origin > quiet; }, 60000));
    const std::vector<float> after = m_device.levels(origin + cursor, origin + quiet);
    const auto loud = std::find_if(after.begin(), after.end(), [](float l) { return l > kSilence; });
    EXPECT_EQ(loud, after.end()) << "sound " << static_cast<double>(loud - after.begin()) / kDeviceRate
                                 << " s after the end effect";
    EXPECT_EQ(m_run.process().state(), QProcess::Running);

    // And the button offers to read again, as before the press.
    const double afterwards = changedShare(idle, captionOf(button, QStringLiteral("after.png")), whole, {});
    std::cout << "caption pixels changed: " << whileReading * 100 << " % while reading, " << afterwards * 100
              << " % after the end\n";
    EXPECT_EQ(afterwards, 0.0) << "the caption did not return";
}

TEST_F(ActivitiesEndToEnd, ListeningTestAnsweredRightThroughoutEndsInTheViewerWithItsScore)
{
    // The items the test may ask: those marked for it that have English.
    std::vector<QJsonObject> askable;
    std::vector<Sound> sounds;
    for (const QJsonObject &item : m_items) {
        if (text(item, "听力考核") == kAskable && !text(item, "英文").isEmpty()) {
            askable.push_back(item);
            sounds.push_back(soundOf(item));
        }
    }
    ASSERT_GE(askable.size(), 3u);
    // The answer's acknowledgement is one of these; only the right ones may be heard.
    std::vector<Sound> effects;
    for (const char *name : {"连续答对1.wav", "连续答对2.wav", "连续答对3.wav", "连续答错1.wav", "连续答错2.wav"})
        effects.push_back(m_run.effect(QString::fromUtf8(name)));
    const Sound allDone = m_run.effect(QStringLiteral("全部完成.wav"));

    const qint64 origin = m_device.frames();
    // 听力: the left half of the side panel's fifth row, below 全读.
    click(m_screen->control(QStringLiteral("cmdTingLi_0")).center());

    qint64 cursor = 0;
    const size_t questions = askable.size();
    for (size_t q = 0; q < questions; ++q) {
        // The question: the item read aloud, among those not asked yet.
        const std::optional<Heard> question = waitForOneOf(origin, cursor, sounds, 60000);
        ASSERT_TRUE(question) << "question " << q + 1 << " was not heard as any askable item";
        const QJsonObject item = askable[question->which];
        std::cout << "question " << q + 1 << ": \"" << sounds[question->which].name.toStdString() << "\", likeness "
                  << question->match.likeness << " (next best " << question->runnerUp << ")\n";
        ASSERT_GT(question->match.likeness, kLikeness);
        cursor = pastMatch(question->match, sounds[question->which]);
        askable.erase(askable.begin() + static_cast<std::ptrdiff_t>(question->which));
        sounds.erase(sounds.begin() + static_cast<std::ptrdiff_t>(question->which));

        click(m_screen->itemCentre(m_page, item));

        // The acknowledgement.
        const std::optional<Heard> effect = waitForOneOf(origin, cursor, effects, 30000);
        ASSERT_TRUE(effect) << "no feedback heard after answer " << q + 1;
        const QString name = effects[effect->which].name;
        std::cout << "  answered, heard " << name.toStdString() << ", likeness " << effect->match.likeness << '\n';
        ASSERT_TRUE(name.startsWith(QStringLiteral("连续答对"))) << "answer " << q + 1 << " was taken as wrong";
        EXPECT_GT(effect->match.likeness, kLikeness);
        cursor = pastMatch(effect->match, effects[effect->which]);
    }

    // Nothing left to ask: the closing effect, and the viewer takes the reader's place.
    std::optional<SoundMatch> closing;
    ASSERT_TRUE(waitUntil([&] { return (closing = matchNext(origin, cursor, allDone)).has_value(); },
                          30000, 200))
        << "no closing effect";
    EXPECT_GT(closing->likeness, kLikeness);
    EXPECT_NEAR(closing->seconds(), allDone.seconds(), kLengthTolerance);
    ASSERT_TRUE(waitUntil([&] { return !windowsNamed(QStringLiteral("^每日学习记录$")).isEmpty(); }, 30000))
        << "the viewer did not open";

    // Today's diary ends with the summary and the closing rule.
    const QString range = QStringLiteral("第%1页～第%2页。")
                              .arg(static_cast<int>(num(m_page, "起始页数")))
                              .arg(static_cast<int>(num(m_page, "结束页数")));
    const QString n = QString::number(questions);
    const QString summary = QStringLiteral("停止测试（听力）,全部完成。") + range + QStringLiteral("本次累计：共") + n
                            + QStringLiteral("个，") + n + QStringLiteral("个选对，0个选错，0次提示；分数：100%");
    // Each line the diary tool shows starts with its number (right-aligned) and the time it was written.
    QStringList lines = m_run.diaryOfTheDay().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    const QRegularExpression stamp(QStringLiteral("^ *\\d+ ◆\\d\\d:\\d\\d:\\d\\d "));
    for (QString &line : lines) {
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
        line.remove(stamp);
    }
    EXPECT_EQ(lines.at(lines.size() - 2).toStdString(), summary.toStdString());
    EXPECT_EQ(lines.last().toStdString(), std::string(90, '='));
}

} // namespace
