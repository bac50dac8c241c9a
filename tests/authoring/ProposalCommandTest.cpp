// korvana-book propose-regions and align, run as a separate process as a script runs them.
#include "BuiltPath.h"
#include "ProposalFixtures.h"
#include "ToolRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using korvana::test::drawPage;
using korvana::test::edgeDistance;
using korvana::test::PageRecipe;
using korvana::test::RecordingRecipe;
using korvana::test::speakRecording;

using korvana::test::ToolRun;

// Runs the built korvana-book program as a child process; the returned ToolRun carries the exit
// code and both output streams that the tests read.
ToolRun book(const QStringList &args)
{
    return korvana::test::runTool(korvana::test::builtPath(KORVANA_BOOK_EXE), args);
}

// Parses standard output as one JSON object. A parse error or non-object fails the test but still
// returns an object (empty then), so the caller's own checks go on.
QJsonObject parsed(const ToolRun &run)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(run.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    EXPECT_TRUE(doc.isObject());
    return doc.object();
}

// True only when the file opens for writing and every byte is written; a short write counts as
// failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(ProposalCommands, ProposeRegionsPrintsEachSentenceAsAnItem)
{
    QTemporaryDir dir;
    // Two lines, one sentence and then two side by side, turned 0.6 degrees, noise 15, with a
    // drawing, seed 4, letters 50 pixels high.
    const auto page = drawPage(PageRecipe{{{QStringLiteral("Open your book, please.")},
                                           {QStringLiteral("Let's sing a song."), QStringLiteral("Stand up.")}},
                                          0.6, 15.0, true, 4, 50});
    // The name holds a space, so the path must reach the tool as a single argument.
    const QString png = dir.filePath(QStringLiteral("page 1.png"));
    ASSERT_TRUE(page.picture.save(png));

    const ToolRun run = book({QStringLiteral("propose-regions"), png});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray items = parsed(run).value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), page.sentences.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items[i].toObject();
        const QJsonArray r = item.value(QStringLiteral("rect")).toArray();
        ASSERT_EQ(r.size(), 4);
        const QRect rect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
        EXPECT_EQ(item.value(QStringLiteral("english")).toString(), page.sentences[i].text);
        // Each edge of the printed box must lie within 10 pixels of the drawn ink on the turned
        // page.
        EXPECT_LE(edgeDistance(rect, page.sentences[i].ink), 10);
        // The default of -1 makes a missing or non-numeric confidence fail the check below.
        const double confidence = item.value(QStringLiteral("confidence")).toDouble(-1);
        EXPECT_GT(confidence, 0.5);
        EXPECT_LE(confidence, 1.0);
    }
}

TEST(ProposalCommands, AlignPrintsOneStretchALineOfAnMp3Track)
{
    QTemporaryDir dir;
    const QStringList sentences{QStringLiteral("This is my classroom."), QStringLiteral("It is big and bright."),
                                QStringLiteral("How many desks can you see?")};
    // The m3 voice reads at 150 words a minute after 0.5 s of lead silence. Pauses are drawn from
    // 0.4 to 1.0 s, under noise at -50 dB, with seed 13.
    const auto recording = speakRecording(RecordingRecipe{sentences, QStringLiteral("en-us+m3"), 150, 0.5, 0.4, 1.0, -50.0, 13});
    ASSERT_EQ(recording.truth.size(), sentences.size());
    const QString wav = dir.filePath(QStringLiteral("unit.wav"));
    const QString mp3 = dir.filePath(QStringLiteral("unit.mp3"));
    ASSERT_TRUE(writeFile(wav, korvana::test::wavFile(recording.audio)));
    QProcess lame;
    // The WAV is encoded to a variable-bitrate MP3 at quality 4; lame must be found on the PATH
    // and finish within 60 seconds.
    lame.start(QStandardPaths::findExecutable(QStringLiteral("lame")), {QStringLiteral("--quiet"), QStringLiteral("-V"), QStringLiteral("4"), wav, mp3});
    ASSERT_TRUE(lame.waitForFinished(60000));
    ASSERT_EQ(lame.exitCode(), 0);
    const QString text = dir.filePath(QStringLiteral("unit.txt"));
    // One sentence per line with a trailing newline, in the order they were spoken.
    ASSERT_TRUE(writeFile(text, sentences.join(u'\n').toUtf8() + "\n"));

    const ToolRun run = book({QStringLiteral("align"), QStringLiteral("--audio"), mp3, QStringLiteral("--text"), text});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray stretches = parsed(run).value(QStringLiteral("stretches")).toArray();
    ASSERT_EQ(stretches.size(), sentences.size());
    for (qsizetype i = 0; i < stretches.size(); ++i) {
        const QJsonArray pair = stretches[i].toArray();
        ASSERT_EQ(pair.size(), 2);
        // Each stretch is a [start, end] pair in seconds. Both ends must lie within 150 ms of
        // where the speech was measured to begin and end.
        EXPECT_NEAR(pair[0].toDouble(), recording.truth[i].start, 0.150);
        EXPECT_NEAR(pair[1].toDouble(), recording.truth[i].end, 0.150);
    }
}

TEST(ProposalCommands, BadInputIsRefusedWithAMessage)
{
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.png"));
    ASSERT_TRUE(writeFile(junk, "not a picture, not a recording"));
    const QString text = dir.filePath(QStringLiteral("t.txt"));
    ASSERT_TRUE(writeFile(text, "Hello.\n"));
    struct Case
    {
        QStringList args;
        int exitCode;
    };
    // Exit code 2 is expected when a required argument is absent, and 1 when an input is missing
    // or does not decode.
    const Case cases[] = {
        {{QStringLiteral("propose-regions")}, 2},
        {{QStringLiteral("propose-regions"), junk}, 1},
        {{QStringLiteral("propose-regions"), dir.filePath(QStringLiteral("missing.png"))}, 1},
        {{QStringLiteral("align"), QStringLiteral("--text"), text}, 2},
        {{QStringLiteral("align"), QStringLiteral("--audio"), junk, QStringLiteral("--text"), text}, 1},
        {{QStringLiteral("align"), QStringLiteral("--audio"), dir.filePath(QStringLiteral("missing.mp3")),
          QStringLiteral("--text"), text}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun run = book(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Failures print nothing to standard output; the message goes to standard error and starts
        // with the tool's name.
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("korvana-book ")));
    }
}

} // namespace
