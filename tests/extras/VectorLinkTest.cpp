// The messages between the program and its vector host: frames cut anywhere, garbled frames,
// and the vector player with stand-in hosts that speak garbled, stop mid-frame or die with a
// movie loaded (the real host's death is in the vector back end's test).

#include "TestFolder.h"
#include "content/SwfWriter.h"
#include "extras/VectorPlayer.h"
#include "vectorlink/VectorLink.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

using korvana::extras::VectorPlayer;
namespace vl = korvana::vectorlink;

namespace {

// Writes `value` as four bytes, most significant first (300 becomes 00 00 01 2C); it is used for
// the frame length, the values length and each block length.
QByteArray be32(quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// A frame around `body` as it stands, right or wrong.
QByteArray rawFrame(const QByteArray &body)
{
    // Puts the four-byte body length in front of `body` and checks nothing inside it, so the
    // garbled rows can hand the reader bodies that break the layout on purpose.
    return be32(static_cast<quint32>(body.size())) + body;
}

// Builds a body in the layout these tests assume: one kind byte, the length and text of the
// values, then each block as its length followed by its bytes.
QByteArray rawBody(char kind, const QByteArray &values, const QList<QByteArray> &blocks = {})
{
    QByteArray body = QByteArray(1, kind) + be32(static_cast<quint32>(values.size())) + values;
    for (const QByteArray &block : blocks)
        body += be32(static_cast<quint32>(block.size())) + block;
    return body;
}

// Calls next() until it gives nothing, which happens when no whole frame is left or the reader is
// broken.
std::vector<vl::Message> drain(vl::Reader &reader)
{
    std::vector<vl::Message> out;
    while (std::optional<vl::Message> m = reader.next())
        out.push_back(*m);
    return out;
}

TEST(VectorLink, MessagesArriveWholeAndInOrderHoweverThePipeCutsThem)
{
    // Each byte is i * 131 cut to a char, so the block holds varied bytes, zeros among them.
    QByteArray big(300'000, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131);
    const std::vector<vl::Message> sent = {
        {vl::command::kLoad, {{QStringLiteral("generation"), 7}, {QStringLiteral("movie"), QStringLiteral("movie-1.swf")}}, {big, QByteArray("FWS")}},
        {vl::command::kStop, {}, {}},
        {vl::report::kState, {{QStringLiteral("frame"), 12}, {QStringLiteral("moved"), true}}, {QByteArray()}},
        {vl::report::kPage, {{QStringLiteral("address"), QStringLiteral("korvana-movie://player/播放.html")}}, {}},
    };
    QByteArray stream;
    for (const vl::Message &m : sent)
        stream += vl::encode(m);
    // Pieces of 1 and 3 bytes cut through every length prefix, 4096 cuts through the big block
    // many times, and the whole stream's size feeds everything at once.
    for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(4096), stream.size()}) {
        SCOPED_TRACE(piece);
        // The reader's limit of 1 << 20 (1,048,576) bytes is above the 300,000-byte block, so the
        // load frame is taken.
        vl::Reader reader(1 << 20);
        std::vector<vl::Message> got;
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            // std::min shortens the last piece to what is left, so no slice runs past the stream.
            reader.feed(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)));
            // Draining after every feed takes each message as soon as its last byte arrives;
            // messages that come out before the stream ends must still be whole.
            for (vl::Message &m : drain(reader))
                got.push_back(std::move(m));
        }
        EXPECT_FALSE(reader.broken());
        EXPECT_FALSE(reader.midFrame());
        ASSERT_EQ(got.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(got[i].kind, sent[i].kind);
            EXPECT_EQ(got[i].values, sent[i].values);
            // Block lists must match exactly, so the empty block in the state message has to come
            // back as one empty block and not vanish.
            EXPECT_EQ(got[i].blocks, sent[i].blocks);
        }
    }
}

TEST(VectorLink, AFrameCutShortWaitsForTheRestAndIsNoMessage)
{
    const QByteArray frame = vl::encode({vl::report::kHeld, {{QStringLiteral("bytes"), 4}}, {}});
    vl::Reader reader(1 << 20);
    // Only the last byte is missing, so the reader holds a partial frame: it is mid-frame but not
    // broken, and it waits for the rest.
    reader.feed(QByteArrayView(frame).chopped(1));
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_TRUE(reader.midFrame());
    EXPECT_FALSE(reader.broken());
    reader.feed(QByteArrayView(frame).last(1));
    const std::optional<vl::Message> m = reader.next();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->values.value(QStringLiteral("bytes")).toInt(), 4);
    EXPECT_FALSE(reader.midFrame());
}

TEST(VectorLink, AGarbledFrameBreaksTheStreamAndNothingAfterItIsTaken)
{
    const QByteArray good = vl::encode({vl::report::kHeld, {{QStringLiteral("bytes"), 1}}, {}});
    const struct
    {
        const char *name;
        QByteArray bad;
    } rows[] = {
        {"longer than the reader takes", be32(2 << 20) + QByteArray(16, 'x')},
        {"text where a frame should be", QByteArray("this is no frame, just a line of text\n")},
        {"a body too short for its header", rawFrame(QByteArray("f\0", 2))},
        {"a kind that is no letter", rawFrame(rawBody('\x01', "{}"))},
        {"values running past the body", rawFrame(QByteArray(1, 'f') + be32(400) + "{}")},
        {"values that are no JSON", rawFrame(rawBody('f', "{frame: 3"))},
        {"values that are a JSON array", rawFrame(rawBody('f', "[1, 2]"))},
        {"a block running past the body", rawFrame(rawBody('L', "{}") + be32(100) + "FWS")},
        {"a block length cut short", rawFrame(rawBody('L', "{}") + QByteArray("\0\0", 2))},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // With this limit, the first row's length of 2 << 20 (2,097,152) is refused from the
        // prefix alone, though only 16 bytes follow it.
        vl::Reader reader(1 << 20);
        // The good frame in front is taken; the bad one breaks the reader; the good frame after it
        // is never parsed.
        reader.feed(good + r.bad + good);
        EXPECT_EQ(drain(reader).size(), 1u) << "the frame before the bad one is taken, none after it";
        EXPECT_TRUE(reader.broken());
        // A broken reader stays broken; a whole new frame fed afterwards still yields nothing.
        reader.feed(good);
        EXPECT_FALSE(reader.next().has_value());
    }
}

// The vector player with a stand-in host: a shell that writes `reports` (and then does what
// `after` says) instead of the web engine. Not root here, whatever the tests run as: the
// stand-in runs no engine.
class StandInHost : public ::testing::Test
{
protected:
    StandInHost()
    {
        VectorPlayer::setAdministratorCheck([] { return false; });
        m_window.resize(320, 240);
        m_player = new VectorPlayer(&m_window);
        m_player->setGeometry(m_window.rect());
        m_window.show();
    }
    ~StandInHost() override
    {
        delete m_player;
        VectorPlayer::setHostCommand({});
        VectorPlayer::setAdministratorCheck({});
    }

    void useHost(const QByteArray &reports, const QString &after)
    {
        QFile file(m_folder.file(QStringLiteral("reports")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reports);
        file.close();
        // The script `cat "$0"; after` gets the reports file as $0: the shell writes the reports
        // to its output, then runs `after`. "exec sleep 30" keeps the process alive without saying
        // more, and "kill -9 $$" kills the shell itself.
        VectorPlayer::setHostCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cat \"$0\"; ") + after, file.fileName()});
    }

    static QByteArray movie()
    {
        korvana::swf::MovieWriter shapes(8, QSize(200, 150), 12);
        // Twenty shown frames give a movie of 20 frames, numbered 0 to 19.
        for (int i = 0; i < 20; ++i)
            shapes.showFrame();
        return shapes.bytes();
    }

    korvana::test::TestFolder m_folder;
    QWidget m_window;
    VectorPlayer *m_player = nullptr;
};

TEST_F(StandInHost, AHostThatEndsOrSpeaksGarbledLeavesNoMovieAndThePlayerGoesOn)
{
    const QByteArray ready = vl::encode({vl::report::kPage, {{QStringLiteral("ready"), true}}, {}});
    const QByteArray state = vl::encode({vl::report::kState, {{QStringLiteral("generation"), 1}, {QStringLiteral("frame"), 3}, {QStringLiteral("moved"), true}}, {}});
    const struct
    {
        const char *name;
        QByteArray reports;
        QString after;
    } rows[] = {
        {"ends at once", {}, QStringLiteral("exit 3")},
        {"writes text", QByteArray("Segmentation fault\n"), QStringLiteral("exec sleep 30")},
        {"stops in the middle of a frame", ready + state.chopped(5), QStringLiteral("exit 0")},
        {"breaks off after a good report", ready + state + QByteArray(40, '\xff'), QStringLiteral("exec sleep 30")},
        {"is killed", ready, QStringLiteral("kill -9 $$")},
    };
    // Each row loads a movie through a host that fails in its own way. The player must report the
    // loss exactly once and fall back to having no movie loaded.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        useHost(r.reports, r.after);
        QSignalSpy lost(m_player, &VectorPlayer::hostLost);
        ASSERT_TRUE(m_player->LoadMovie(0, QStringLiteral("shapes"), movie()));
        EXPECT_TRUE(m_player->engineStarted());
        // Waits up to 10 seconds for hostLost; the test fails if the loss is never reported.
        ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() > 0; }, 10000));
        EXPECT_EQ(lost.count(), 1);
        EXPECT_FALSE(m_player->engineStarted());
        EXPECT_EQ(m_player->TotalFrames(), -1);
        EXPECT_EQ(m_player->FrameNum(), -1);
        EXPECT_EQ(m_player->Movie(), QString());
        EXPECT_FALSE(m_player->Playing());
        EXPECT_FALSE(m_player->movieShowing());
        EXPECT_FALSE(m_player->loadingShown());
        EXPECT_EQ(m_player->heldMovieBytes(), 0);
        // With no host, Play, setFrameNum and StopPlay change nothing: the frame stays at -1 and
        // playing stays off.
        m_player->Play();
        m_player->setFrameNum(5);
        m_player->StopPlay();
        EXPECT_EQ(m_player->FrameNum(), -1);
        // Unloading with an empty name and empty bytes still succeeds after the host is lost.
        EXPECT_TRUE(m_player->LoadMovie(0, QString(), QByteArray()));
    }
}

TEST_F(StandInHost, OnlyStatesOfTheLastCommandCountAndFramesStayInsideTheMovie)
{
    // Takes generation and frame as raw JSON values, so the host can send wrong types.
    const auto stateOf = [](const QJsonValue &generation, const QJsonValue &frame) {
        return vl::encode({vl::report::kState, {{QStringLiteral("generation"), generation}, {QStringLiteral("frame"), frame}, {QStringLiteral("moved"), true}}, {}});
    };
    // Loading is the player's first command; the host then says frame 5000, and after it
    // states of an older command and of none, and a frame that is no number.
    useHost(stateOf(1, 5000) + stateOf(0, 7) + stateOf(QStringLiteral("1"), 8) + stateOf(QJsonValue(), 9), QStringLiteral("exec sleep 30"));
    ASSERT_TRUE(m_player->LoadMovie(0, QStringLiteral("shapes"), movie()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_player->movieShowing(); }, 10000));
    // Gives the later reports time to arrive, so the checks below see their effect if they had
    // any.
    QTest::qWait(300);
    // Frame 5000 is held to the last frame, 19. The states for generation 0, the string "1" and
    // null carry frames 7, 8 and 9, and none of them moves the frame, so all of them were ignored.
    EXPECT_EQ(m_player->FrameNum(), 19);
    EXPECT_EQ(m_player->TotalFrames(), 20);
    EXPECT_TRUE(m_player->engineStarted());
    // Ending the host by hand also leaves the engine not started.
    m_player->endHost();
    EXPECT_FALSE(m_player->engineStarted());
}

} // namespace
