// The word drill of the installed program as a pupil uses it, on a private X server with a
// window manager: open it from the reader's 单词 button, choose the first unit, type the
// first word and press Enter, hear the success sound (SDL's disk device records what
// reached the speakers) and see the counter change. Input comes from xdotool; the program
// runs in its own process with its own temporary folder, home and settings.

#include "BuiltPath.h"
#include "AudioTestSupport.h"
#include "DesktopDriver.h"
#include "content/ProgramEnv.h"
#include "content/mdlIniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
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

namespace {

using namespace korvana::test;

constexpr int kSidePanelPx = 150; // the reader's and the drill's side panel
const QString kTitle = QStringLiteral("小学英语点读");

// A window's rectangle once the window manager has stopped moving it.
QRect settledRect(const QString &id)
{
    QRect r;
    waitUntil([&] {
        const QRect a = windowRect(id);
        QThread::msleep(300);
        r = windowRect(id);
        return a == r && r.width() > kSidePanelPx;
    }, 20000);
    return r;
}

class DrillEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No reading under a passing mouse, no web page at exit, no key clicks while typing
        // (so the success sound is the only sound after Enter), and the daily tip minimised
        // so that it does not lie over the drill.
        ASSERT_TRUE(m_run.writeQuietPupilSettings());
        ASSERT_NE(mdlIniFile::WriteIniString(QStringLiteral("danci"), QStringLiteral("daziyinxiao"), QStringLiteral("没选")), 0);
    }

    void TearDown() override
    {
        if (HasFailure())
            m_run.reportFailure();
    }

    QJsonObject inspectBook() { return m_run.inspect(); }
    void startProgram() { ASSERT_TRUE(m_run.start()); }

    static void clickAt(QPoint p)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
    }

    InstalledProgram m_run{korvana::test::builtPath(KORVANA_E2E_INSTALL_DIR)};
    QString m_program = m_run.folder();
    QString m_audio = m_run.audioPath();
    QProcess &m_process = m_run.process();
};

TEST_F(DrillEndToEnd, PupilSpellsTheFirstWordOfAUnit)
{
    // The first entry of the drill's list and the first word it asks, in textbook order
    // (page key as text, then order): the units come before the lessons.
    struct Word
    {
        QString page;
        double order;
        QString english, unit, lesson;
    };
    std::vector<Word> words;
    for (const QJsonValue &v : inspectBook().value(QStringLiteral("items")).toArray()) {
        const QJsonObject it = v.toObject();
        if (it[QStringLiteral("项目类别")].toString() == QStringLiteral("单词"))
            words.push_back({it[QStringLiteral("书页号")].toString(), it[QStringLiteral("顺序")].toDouble(),
                             it[QStringLiteral("英文")].toString(), it[QStringLiteral("所属单元")].toString(),
                             it[QStringLiteral("所属课文")].toString()});
    }
    ASSERT_FALSE(words.empty()) << "the demo book has no words";
    std::stable_sort(words.begin(), words.end(), [](const Word &a, const Word &b) {
        return a.page != b.page ? a.page < b.page : a.order < b.order;
    });
    const auto firstUnit = std::find_if(words.begin(), words.end(), [](const Word &w) { return !w.unit.isEmpty(); });
    const QString entry = firstUnit != words.end() ? firstUnit->unit : words.front().lesson;
    const auto firstWord = std::find_if(words.begin(), words.end(), [&](const Word &w) {
        return firstUnit != words.end() ? w.unit == entry : w.lesson == entry;
    });
    ASSERT_NE(firstWord, words.end());
    const QString english = firstWord->english;
    ASSERT_FALSE(english.isEmpty());
    std::cout << "entry " << entry.toStdString() << ", first word " << english.toStdString() << "\n";

    // The success sound as the program folder holds it.
    QFile effectFile(QDir(m_program).filePath(QStringLiteral("xiaoguo/连续答对1.wav")));
    ASSERT_TRUE(effectFile.open(QIODevice::ReadOnly));
    const korvana::test::Pcm effect = korvana::test::decodeWithSndfile(effectFile.readAll());
    const std::vector<float> effectLevels = soundingPart(effect, 0, static_cast<double>(effect.frames()) / effect.rate);
    ASSERT_GT(effectLevels.size(), static_cast<size_t>(effect.rate / 10)) << "the success sound is silent";

    xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    startProgram();
    QString reader;
    ASSERT_TRUE(waitUntil([&] {
        reader = windowsNamed(QStringLiteral("^") + kTitle + QStringLiteral(" \\[")).value(0);
        return !reader.isEmpty() && !windowsNamed(QStringLiteral("调整朗读语速")).isEmpty();
    }, 60000)) << "the reader window did not come up";
    const QRect win = settledRect(reader);

    // 单词 in the reader's side panel.
    const DeviceOutput device(m_audio);
    clickAt(korvana::test::readerControl(win, QStringLiteral("cmdDanCi")).center());
    QString drill;
    ASSERT_TRUE(waitUntil([&] { return !(drill = windowsNamed(QStringLiteral("^背单词$")).value(0)).isEmpty(); }, 20000))
        << "the word drill did not open";
    const QRect d = settledRect(drill);
    EXPECT_EQ(d.size(), win.size()) << "the drill takes the reader's place";
    EXPECT_TRUE(windowsNamed(QStringLiteral("^") + kTitle + QStringLiteral(" \\[")).isEmpty()) << "the reader is hidden";

    // Choose the first entry: a click on the list (which opens it), Escape (which closes it
    // and leaves the list with the focus and no entry), Down (the first entry).
    const qint64 beforeChoice = device.frames();
    clickAt(QPoint(d.left() + 16 + 60, d.top() + 16 + 14));
    QThread::msleep(500);
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QThread::msleep(300);
    xdotool({QStringLiteral("key"), QStringLiteral("Down")});
    // The word plays; wait until it has ended and the device is quiet again.
    ASSERT_TRUE(waitUntil([&] { return device.firstSound(beforeChoice).has_value(); }, 20000)) << "the word did not play";
    ASSERT_TRUE(waitUntil([&] { return device.quietFor(0.5); }, 20000));

    // Type the word into the spelling box (16 px in, 136 px down, 40 px high) and press Enter.
    clickAt(QPoint(d.left() + 16 + 60, d.top() + 136 + 20));
    const QRect counter(d.right() - kSidePanelPx + 1 + 16, d.top() + 226, 118, 24);
    const QImage before = screenshot(m_run.workPath(), QStringLiteral("before.png"));
    ASSERT_FALSE(before.isNull());
    const qint64 beforeEnter = device.frames();
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), english});
    EXPECT_FALSE(device.firstSound(beforeEnter)) << "typing made a sound";
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});

    // The success sound reaches the device: its loudness over time follows the file's.
    std::optional<qint64> start;
    ASSERT_TRUE(waitUntil([&] { return (start = device.firstSound(beforeEnter)).has_value(); }, 20000))
        << "Enter played nothing";
    const auto span = static_cast<qint64>(effectLevels.size()) * kDeviceRate / effect.rate;
    ASSERT_TRUE(waitUntil([&] { return device.frames() >= *start + span; }, 30000));
    const double likeness = correlation(envelope(device.levels(*start, *start + span), kDeviceRate),
                                        envelope(effectLevels, effect.rate));
    std::cout << "loudness correlation with the success sound " << likeness << "\n";
    EXPECT_GT(likeness, 0.8);

    // The counter of right answers changed on the screen.
    double share = 0;
    const bool changed = waitUntil([&] {
        const QImage after = screenshot(m_run.workPath(), QStringLiteral("after.png"));
        share = after.isNull() ? 0 : changedShare(before, after, counter, {});
        return share > 0.01;
    }, 10000, 300);
    EXPECT_TRUE(changed) << "the counter did not change (" << share * 100 << " % of its pixels)";

    m_process.kill();
    m_process.waitForFinished(5000);
    // The diary holds the test's opening and the right answer.
    const QDir diaries(QDir(m_program).filePath(QStringLiteral("xuexijilu")));
    const QStringList days = diaries.entryList({QStringLiteral("????_??_??.txt")}, QDir::Files);
    ASSERT_EQ(days.size(), 1);
    const ToolResult diary = m_run.book({QStringLiteral("diary"), diaries.filePath(days.first())});
    EXPECT_TRUE(diary.out.contains(QStringLiteral("开始测试（单词），") + entry)) << diary.out.toStdString();
    EXPECT_TRUE(diary.out.contains(QStringLiteral("答对了：") + english)) << diary.out.toStdString();
}

} // namespace
