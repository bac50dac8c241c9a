#include "VectorHost.h"

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickWidget>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <cerrno>
#include <unistd.h>

namespace korvana::vectorhost {

using vectorlink::Message;
namespace command = vectorlink::command;
namespace report = vectorlink::report;

namespace {

const QByteArray kScheme = QByteArrayLiteral("korvana-movie");
const QString kHost = QStringLiteral("player");
// The engine's sound process ends this long after its last sound.
constexpr int kAudioQuitMs = 2000;
// The longest command taken: a movie of courseware with its wrapper.
constexpr qsizetype kMaxCommandBytes = qsizetype(1) << 30;

QString address(const QString &path)
{
    return QStringLiteral("%1://%2/%3").arg(QString::fromLatin1(kScheme), kHost, path);
}

// Whether `url` is one of the player's own addresses, the only ones the page may reach.
bool playerAddress(const QUrl &url)
{
    return url.scheme() == QLatin1String(kScheme) && url.host() == kHost && url.port() < 0
           && url.userInfo().isEmpty();
}

// A movie's file name as the program gives it: letters, digits, '-' and '.', no folders.
bool moviePath(const QString &path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9-]+\\.swf$"));
    return plain.match(path).hasMatch();
}

QString boolean(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// Blocks every request of the profile that is not for the player's own addresses: the
// page, the emulator and the movies come from our scheme, and courseware gets nothing else
// (no web, no file, no other scheme), whatever the emulator or a script in the page asks.
class PlayerOnlyInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!playerAddress(info.requestUrl()))
            info.block(true);
    }
};

// The player's page: it loads player.html once and never goes anywhere else, in its own
// frame or in another (a movie's getURL, a link, a form, a frame the page would add).
class PlayerPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        const bool first = isMainFrame && !m_loaded && url == QUrl(address(QStringLiteral("player.html")));
        if (first)
            m_loaded = true;
        return first;
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    bool m_loaded = false; // player.html was let in once
};

} // namespace

// Answers the page's requests: the page and its script from the host's resources, the
// emulator's files from its folder, and the wrapper and courseware movies from memory.
class MovieSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    MovieSchemeHandler(const QString &emulatorFolder, std::function<void()> taken, QObject *parent)
        : QWebEngineUrlSchemeHandler(parent)
        , m_emulatorFolder(emulatorFolder)
        , m_taken(std::move(taken))
    {
    }

    // What `path` (without the leading slash) answers with from memory; empty bytes remove it.
    void setMemoryFile(const QString &path, const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            m_memory.remove(path);
        else
            m_memory.insert(path, bytes);
    }
    void clearMemory() { m_memory.clear(); }
    // Bytes of the movies not yet taken by the page.
    qsizetype heldBytes() const
    {
        qsizetype total = 0;
        for (const QByteArray &bytes : m_memory)
            total += bytes.size();
        return total;
    }

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const QUrl url = job->requestUrl();
        const QString path = url.path().mid(1);
        QByteArray bytes;
        QByteArray type = QByteArrayLiteral("application/octet-stream");
        if (!playerAddress(url)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        if (m_memory.contains(path)) {
            // Each movie address answers once: the emulator keeps what it read, and the
            // host lets its copy go with the reply, so a movie is held once, in the engine.
            bytes = m_memory.take(path);
            type = QByteArrayLiteral("application/x-shockwave-flash");
            m_taken();
        } else if (path == QLatin1String("player.html") || path == QLatin1String("player.js")) {
            QFile file(QStringLiteral(":/korvana/vector/") + path);
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
            type = path.endsWith(QLatin1String(".js")) ? QByteArrayLiteral("text/javascript")
                                                       : QByteArrayLiteral("text/html");
        } else if (path.startsWith(QLatin1String("ruffle/")) && !path.contains(QLatin1String(".."))
                   && !m_emulatorFolder.isEmpty()) {
            QFile file(m_emulatorFolder + QLatin1Char('/') + path.mid(7));
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
            if (path.endsWith(QLatin1String(".wasm")))
                type = QByteArrayLiteral("application/wasm");
            else if (path.endsWith(QLatin1String(".js")))
                type = QByteArrayLiteral("text/javascript");
        }
        if (bytes.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *buffer = new QBuffer(job);
        buffer->setData(bytes);
        job->reply(type, buffer);
    }

private:
    QString m_emulatorFolder;              // the emulator's files
    std::function<void()> m_taken;         // called when the page took a movie
    QHash<QString, QByteArray> m_memory;   // the movies not yet read by the page, by path
};

void VectorHost::prepareApplication()
{
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    // The engine shares its rendering context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine's sandbox is never turned off, whatever the environment says: courseware
    // runs in the engine's processes.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    QStringList flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    flags.removeIf([](const QString &flag) {
        return flag.startsWith(QLatin1String("--no-sandbox")) || flag.startsWith(QLatin1String("--disable-seccomp"))
               || flag.startsWith(QLatin1String("--disable-namespace-sandbox"))
               || flag.startsWith(QLatin1String("--disable-setuid-sandbox"))
               || flag.startsWith(QLatin1String("--audio-service-quit-timeout-ms"));
    });
    // The engine's sound process ends a few seconds after the last sound instead of staying
    // for the rest of the run.
    flags << QStringLiteral("--audio-service-quit-timeout-ms=%1").arg(kAudioQuitMs);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(QLatin1Char(' ')).toLocal8Bit());
}

VectorHost::VectorHost(int commandFd, int reportFd, const QString &emulatorFolder, WId stage)
    : m_commandFd(commandFd)
    , m_reportFd(reportFd)
    , m_emulatorFolder(emulatorFolder)
    , m_stage(stage)
    , m_reader(kMaxCommandBytes)
{
    m_poll.setInterval(40);
    connect(&m_poll, &QTimer::timeout, this, &VectorHost::poll);
    m_commands = new QSocketNotifier(m_commandFd, QSocketNotifier::Read, this);
    connect(m_commands, &QSocketNotifier::activated, this, &VectorHost::readCommands);
}

VectorHost::~VectorHost()
{
    // The page goes before its profile.
    delete m_view;
    m_view = nullptr;
    delete m_profile;
}

bool VectorHost::send(const Message &message)
{
    const QByteArray frame = vectorlink::encode(message);
    qsizetype at = 0;
    while (at < frame.size()) {
        const ssize_t written = ::write(m_reportFd, frame.constData() + at, static_cast<size_t>(frame.size() - at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
    }
    return true;
}

bool VectorHost::start()
{
    if (m_emulatorFolder.isEmpty() || !QFile::exists(m_emulatorFolder + QStringLiteral("/ruffle.js"))) {
        send({report::kFailed, {{QStringLiteral("why"), QStringLiteral("no emulator")}}, {}});
        return false;
    }
    m_profile = new QWebEngineProfile; // no storage name: off the record, nothing on disk
    m_handler = new MovieSchemeHandler(m_emulatorFolder, [this] { reportHeld(); }, m_profile);
    m_profile->installUrlSchemeHandler(kScheme, m_handler);
    m_profile->setUrlRequestInterceptor(new PlayerOnlyInterceptor(m_profile));
    m_view = new QWebEngineView;
    auto *page = new PlayerPage(m_profile, m_view);
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    // Nothing of the page reaches out: no windows, no remote or local files, no plug-ins.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    m_view->setPage(page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setWindowFlag(Qt::FramelessWindowHint);
    if (m_stage) {
        // The view draws through a texture; a window made without such a child is made again
        // when the view adds its own (and would lose its place in the stage). A child of that
        // kind from the start has the window made for it once.
        new QQuickWidget(m_view);
        // Made as a window inside the program's stage before it is shown, so it never
        // appears on the desktop on its own.
        m_view->winId();
        m_stageWindow = QWindow::fromWinId(m_stage);
        m_view->windowHandle()->setParent(m_stageWindow);
        m_view->move(0, 0);
    }
    m_view->show();
    send({report::kWindow, {{QStringLiteral("window"), QString::number(m_view->winId())}}, {}});
    connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool ok) {
        m_pageReady = ok;
        send({report::kPage, {{QStringLiteral("ready"), ok}, {QStringLiteral("address"), page->url().toString()}}, {}});
        if (!ok)
            return;
        const QStringList waiting = std::exchange(m_waiting, {});
        for (const QString &script : waiting)
            run(script);
    });
    connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        send({report::kPage, {{QStringLiteral("ready"), m_pageReady}, {QStringLiteral("address"), url.toString()}}, {}});
    });
    page->load(QUrl(address(QStringLiteral("player.html"))));
    return true;
}

void VectorHost::readCommands()
{
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(m_commandFd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (got <= 0) {
            // The program closed its end (it is done with movies, or it ended): so does the
            // host, at once (a request to quit would wait on its window).
            m_commands->setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        m_reader.feed(QByteArrayView(chunk, got));
        while (std::optional<Message> message = m_reader.next())
            command(*message);
        if (m_reader.broken()) {
            m_commands->setEnabled(false);
            QCoreApplication::exit(1);
            return;
        }
    }
}

void VectorHost::command(const Message &message)
{
    const QJsonObject &v = message.values;
    if (v.contains(QStringLiteral("generation")))
        m_generation = v.value(QStringLiteral("generation")).toInteger();
    switch (message.kind) {
    case command::kSettings: {
        const QColor background(v.value(QStringLiteral("background")).toString());
        if (m_view && background.isValid())
            m_view->page()->setBackgroundColor(background);
        const int width = std::clamp(v.value(QStringLiteral("width")).toInt(), 1, 16384);
        const int height = std::clamp(v.value(QStringLiteral("height")).toInt(), 1, 16384);
        if (m_view)
            m_view->setGeometry(0, 0, width, height);
        break;
    }
    case command::kWarm:
        run(QStringLiteral("korvana.warm()"));
        break;
    case command::kLoad: {
        m_poll.stop();
        if (m_handler)
            m_handler->clearMemory();
        const QString movie = v.value(QStringLiteral("movie")).toString();
        const QString wrapper = v.value(QStringLiteral("wrapper")).toString();
        if (!m_handler || message.blocks.size() != 2 || !moviePath(movie) || !moviePath(wrapper))
            break;
        m_handler->setMemoryFile(movie, message.blocks.at(0));
        m_handler->setMemoryFile(wrapper, message.blocks.at(1));
        reportHeld();
        QJsonObject settings = v.value(QStringLiteral("settings")).toObject();
        settings.insert(QStringLiteral("wrapper"), address(wrapper));
        run(QStringLiteral("korvana.load(%1)").arg(QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact))));
        m_poll.start();
        break;
    }
    case command::kUnload:
        m_poll.stop();
        if (m_handler)
            m_handler->clearMemory();
        reportHeld();
        run(QStringLiteral("korvana.unload()"));
        break;
    case command::kPlay:
        run(QStringLiteral("korvana.play(%1)").arg(boolean(v.value(QStringLiteral("loop")).toBool())));
        break;
    case command::kStop:
        run(QStringLiteral("korvana.stop()"));
        break;
    case command::kSeek:
        run(QStringLiteral("korvana.seek(%1, %2)")
                .arg(std::max(0, v.value(QStringLiteral("frame")).toInt()))
                .arg(boolean(v.value(QStringLiteral("playing")).toBool())));
        break;
    case command::kEvaluate: {
        if (!m_view || !m_pageReady)
            break;
        const QJsonValue id = v.value(QStringLiteral("id"));
        m_view->page()->runJavaScript(v.value(QStringLiteral("script")).toString(), [this, id](const QVariant &value) {
            send({report::kResult, {{QStringLiteral("id"), id}, {QStringLiteral("value"), QJsonValue::fromVariant(value)}}, {}});
        });
        break;
    }
    default:
        break;
    }
}

void VectorHost::run(const QString &script)
{
    if (!m_view)
        return;
    if (!m_pageReady) {
        m_waiting.append(script);
        return;
    }
    m_view->page()->runJavaScript(script);
}

void VectorHost::poll()
{
    if (!m_view || !m_pageReady)
        return;
    const qint64 generation = m_generation;
    m_view->page()->runJavaScript(QStringLiteral("korvana.state()"), [this, generation](const QVariant &state) {
        const QVariantList values = state.toList();
        if (values.size() != 2)
            return;
        send({report::kState,
              {{QStringLiteral("generation"), generation},
               {QStringLiteral("frame"), values.at(0).toInt()},
               {QStringLiteral("moved"), values.at(1).toBool()}},
              {}});
    });
}

void VectorHost::reportHeld()
{
    const qsizetype held = m_handler ? m_handler->heldBytes() : 0;
    if (held == m_heldReported)
        return;
    m_heldReported = held;
    send({report::kHeld, {{QStringLiteral("bytes"), held}}, {}});
}

} // namespace korvana::vectorhost
