// The translation lookup: the escaping and the reading of answers as tables, and the
// client against a small HTTP server on the loopback address started by the test.

#include "drills/TranslationLookup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace korvana::drills;

namespace {

TEST(TranslationRules, EscapesCodeUnitsFrom128Up)
{
    const std::pair<QString, const char *> cases[] = {
        {QStringLiteral("中"), "%E4%B8%AD"},
        {QStringLiteral("é"), "%C3%A9"},
        {QStringLiteral("good morning"), "good morning"},
        {QStringLiteral("a&b=c+d#e%f?"), "a&b=c+d#e%f?"},
        {QString(), ""},
        {QStringLiteral("你好!"), "%E4%BD%A0%E5%A5%BD!"},
        // The two halves of a surrogate pair one by one (U+1F600 is D83D DE00).
        {QString::fromUtf16(u"\U0001F600"), "%ED%A0%BD%ED%B8%80"},
    };
    for (const auto &[text, escaped] : cases)
        EXPECT_EQ(EscapeForUrl(text), QString::fromUtf8(escaped)) << text.toStdString();

    EXPECT_EQ(TranslationUrl(QStringLiteral("http://h:1/"), QStringLiteral("中")),
              QStringLiteral("http://h:1/openapi.do?keyfrom=qzwmap48210&key=504918362&type=data&doctype=text&version=1.0&q=%E4%B8%AD"));
}

TEST(TranslationRules, ReadsTheAnswer)
{
    const std::pair<const char *, const char *> cases[] = {
        {"errorCode=0\nresult=你好\nmore\nlines", "你好"},
        {"errorCode=0\nresult=a result=b", "a b"},
        {"errorCode=0\r\nresult=hi\r\n", "hi\r"},            // the carriage return stays
        {"errorCode=0", "errorCode=0"},                      // no second line: the whole answer
        {"x errorCode=0 y\nresult=", ""},                    // anywhere in the answer
        {"errorCode=20\nresult=no", nullptr},
        {"errorcode=0\nresult=no", nullptr},                 // exact letter case
        {"", nullptr},
    };
    for (const auto &[response, result] : cases) {
        const auto got = ParseTranslation(QString::fromUtf8(response));
        ASSERT_EQ(got.has_value(), result != nullptr) << response;
        if (result) {
            EXPECT_EQ(*got, QString::fromUtf8(result));
        }
    }
}

// A small HTTP server: records each request line and answers it as the test says.
class LocalServer : public QObject
{
public:
    // Gets the socket once the request head has arrived.
    using Answer = std::function<void(QTcpSocket *)>;

    explicit LocalServer(Answer answer) : m_answer(std::move(answer))
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                auto *head = new QByteArray;
                connect(s, &QTcpSocket::readyRead, s, [this, s, head] {
                    *head += s->readAll();
                    if (!head->contains("\r\n\r\n") || s->property("answered").toBool())
                        return;
                    s->setProperty("answered", true);
                    requestLines << QString::fromLatin1(head->left(head->indexOf("\r\n")));
                    m_answer(s);
                });
                connect(s, &QTcpSocket::disconnected, s, [s, head] {
                    delete head;
                    s->deleteLater();
                });
            }
        });
    }
    QString host() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    QStringList requestLines;

private:
    QTcpServer m_server;
    Answer m_answer;
};

LocalServer::Answer reply(const QByteArray &body, const QByteArray &status = "200 OK", const QByteArray &extra = {})
{
    return [=](QTcpSocket *s) {
        s->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n" + extra + "Connection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    };
}

struct Outcome
{
    bool ended = false;
    std::optional<QString> result;
    qint64 ms = 0;
};

Outcome lookUp(const QString &host, const QString &text = QStringLiteral("hello"))
{
    TranslationClient client;
    Outcome o;
    QObject::connect(&client, &TranslationClient::finished, [&o](const std::optional<QString> &r) {
        o.ended = true;
        o.result = r;
    });
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(client.lookup(host, text));
    EXPECT_TRUE(client.isBusy());
    EXPECT_FALSE(client.lookup(host, text)); // one lookup at a time
    EXPECT_TRUE(QTest::qWaitFor([&o] { return o.ended; }, TranslationClient::kLimitMs + 3000));
    o.ms = t.elapsed();
    EXPECT_FALSE(client.isBusy());
    return o;
}

TEST(TranslationClientTest, SendsTheRequestAsFormedAndShowsTheSecondLine)
{
    LocalServer server(reply("errorCode=0\nresult=\xE4\xB8\xAD good\nrest"));
    const Outcome o = lookUp(server.host(), QStringLiteral("中 good&morning"));
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.result, std::optional<QString>(QStringLiteral("中 good")));
    // The space reaches the server escaped by the URL layer; "&" stays and cuts the text.
    EXPECT_EQ(server.requestLines,
              QStringList{QStringLiteral("GET /openapi.do?keyfrom=qzwmap48210&key=504918362&type=data&doctype=text"
                                         "&version=1.0&q=%E4%B8%AD%20good&morning HTTP/1.1")});

    // An empty source still asks, with an empty q.
    LocalServer empty(reply("errorCode=0"));
    EXPECT_EQ(lookUp(empty.host(), QString()).result, std::optional<QString>(QStringLiteral("errorCode=0")));
    EXPECT_TRUE(empty.requestLines.value(0).contains(QStringLiteral("&q= HTTP/1.1")));
}

TEST(TranslationClientTest, EveryBadAnswerEndsSilently)
{
    const QByteArray garbage(10 * 1024 * 1024, 'x');
    struct Case
    {
        const char *name;
        LocalServer::Answer answer;
        std::optional<QString> result;
    };
    const Case cases[] = {
        {"error code", reply("errorCode=20\nresult=x"), std::nullopt},
        {"no second line", reply("errorCode=0"), QStringLiteral("errorCode=0")},
        {"error status, answer judged by its text", reply("errorCode=0\nresult=ok", "500 Internal Server Error"),
         QStringLiteral("ok")},
        {"not UTF-8", reply("errorCode=0\nresult=ok \xC4\xE3"), QStringLiteral("ok \uFFFD\uFFFD")},
        {"cut in the middle",
         [](QTcpSocket *s) {
             s->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nerrorCode=0\nresult=half");
             s->disconnectFromHost();
         },
         std::nullopt},
        {"10 MB of garbage", reply("errorCode=0\nresult=" + garbage), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LocalServer server(c.answer);
        const Outcome o = lookUp(server.host());
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(server.requestLines.size(), 1);
    }
}

TEST(TranslationRules, TheServiceHostIsAWebSchemeHostAndPortOrNothing)
{
    const struct
    {
        const char *setting;
        const char *host; // "" when refused
    } rows[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://fanyi.example.org", "https://fanyi.example.org"},
        {"https://fanyi.example.org/", "https://fanyi.example.org"},
        {"HTTP://Fanyi.Example.org:81", "http://fanyi.example.org:81"},
        {"", ""},
        {"fanyi.example.org", ""},
        {"file:///etc/passwd", ""},
        {"file://localhost/etc", ""},
        {"data:text/plain,errorCode=0%0Aresult=x", ""},
        {"ftp://fanyi.example.org", ""},
        {"javascript:alert(1)", ""},
        {"http://user:secret@fanyi.example.org", ""},
        {"http://fanyi.example.org/other/path", ""},
        {"http://fanyi.example.org?x=1", ""},
        {"http://fanyi.example.org#x", ""},
        {"http://", ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TranslationHost(QString::fromLatin1(r.setting)), QString::fromLatin1(r.host)) << r.setting;
}

TEST(TranslationClientTest, AHostOfAnotherSchemeIsNeverAsked)
{
    // A local file and inline data shaped like an answer: neither is read.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile answer(dir.filePath(QStringLiteral("openapi.do")));
    ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
    answer.write("errorCode=0\nresult=secret\n");
    answer.close();
    for (const QString &host : {QUrl::fromLocalFile(dir.path()).toString(),
                                QStringLiteral("data:text/plain,errorCode=0%0Aresult=inline#")}) {
        SCOPED_TRACE(host.toStdString());
        TranslationClient client;
        std::optional<std::optional<QString>> got;
        QObject::connect(&client, &TranslationClient::finished, [&got](const std::optional<QString> &r) { got = r; });
        EXPECT_FALSE(client.lookup(host, QStringLiteral("hello")));
        EXPECT_FALSE(client.isBusy());
        QTest::qWait(200);
        EXPECT_FALSE(got.has_value() && got->has_value()) << got->value_or(QString()).toStdString();
    }
}

TEST(TranslationClientTest, FollowsAFewWebRedirectsWithinTheLimit)
{
    LocalServer service(reply("errorCode=0\nresult=moved"));
    const QByteArray target = service.host().toLatin1() + "/openapi.do?q=1";
    // A service that moved (http to https in real life) is followed, through a few hops.
    LocalServer second(reply("", "301 Moved Permanently", "Location: " + target + "\r\n"));
    LocalServer first(reply("", "302 Found", "Location: " + second.host().toLatin1() + "/openapi.do\r\n"));
    const Outcome followed = lookUp(first.host());
    ASSERT_TRUE(followed.ended);
    EXPECT_EQ(followed.result, std::optional<QString>(QStringLiteral("moved")));
    EXPECT_EQ(first.requestLines.size() + second.requestLines.size() + service.requestLines.size(), 3)
        << (first.requestLines + second.requestLines + service.requestLines).join(QStringLiteral(" | ")).toStdString();

    // Endless redirects end after a few; a redirect to another scheme is not followed.
    QTemporaryDir dir;
    QFile local(dir.filePath(QStringLiteral("answer")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("errorCode=0\nresult=local file\n");
    local.close();
    struct Row
    {
        const char *name;
        QByteArray location;
        int maxRequests;
    } rows[] = {
        {"endless", "/openapi.do?again", 1 + TranslationClient::kMaxRedirects},
        {"to a file", QUrl::fromLocalFile(local.fileName()).toEncoded(), 1},
        {"to data", "data:text/plain,errorCode=0%0Aresult=inline", 1},
        {"to ftp", "ftp://127.0.0.1/openapi.do", 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        LocalServer server(reply("errorCode=1", "302 Found", "Location: " + r.location + "\r\n"));
        const Outcome o = lookUp(server.host());
        ASSERT_TRUE(o.ended);
        EXPECT_FALSE(o.result);
        EXPECT_LE(server.requestLines.size(), r.maxRequests);
        EXPECT_GE(server.requestLines.size(), 1);
        EXPECT_LT(o.ms, TranslationClient::kLimitMs);
    }
}

TEST(TranslationClientTest, ARefusedConnectionEndsSilently)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const Outcome o = lookUp(QStringLiteral("http://127.0.0.1:%1").arg(port));
    ASSERT_TRUE(o.ended);
    EXPECT_FALSE(o.result);
    EXPECT_LT(o.ms, TranslationClient::kLimitMs);
}

TEST(TranslationClientTest, NoAnswerEndsWithinTheLimitWhileTimersRun)
{
    LocalServer silent([](QTcpSocket *) {});
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(100);
    const Outcome o = lookUp(silent.host());
    ASSERT_TRUE(o.ended);
    EXPECT_FALSE(o.result);
    EXPECT_GE(o.ms, TranslationClient::kLimitMs - 100);
    EXPECT_LE(o.ms, TranslationClient::kLimitMs + 1500);
    // The event loop ran all along: a 100 ms timer ticked through the wait.
    EXPECT_GE(ticks, 60);
}

} // namespace
