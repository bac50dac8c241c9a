#include "extras/VectorPlayer.h"

#include "extras/FlashWrapper.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeDatabase>
#include <QQuickWidget>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <unistd.h>

namespace korvana::extras {
namespace {

const QByteArray kScheme = QByteArrayLiteral("korvana-movie");
const QString kHost = QStringLiteral("player");
// Playing is taken back only this long after a play or seek, since the movie may not have
// moved yet in the first frame tick after one.
constexpr qint64 kSettleMs = 300;
// The engine's sound process ends this long after its last sound.
constexpr int kAudioQuitMs = 2000;

QString address(const QString &path)
{
    return QStringLiteral("%1://%2/%3").arg(QString::fromLatin1(kScheme), kHost, path);
}

QString colourName(const QColor &colour)
{
    return colour.isValid() ? colour.name(QColor::HexRgb) : QStringLiteral("#ffffff");
}

// Whether `url` is one of the player's own addresses, the only ones the page may reach.
bool playerAddress(const QUrl &url)
{
    return url.scheme() == QLatin1String(kScheme) && url.host() == kHost && url.port() < 0
           && url.userInfo().isEmpty();
}

std::function<bool()> &administratorCheck()
{
    static std::function<bool()> check;
    return check;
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

// Answers the page's requests: the page and its script from the program's resources, the
// emulator's files from its folder, and the wrapper and courseware movies from memory.
class MovieSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    explicit MovieSchemeHandler(QObject *parent)
        : QWebEngineUrlSchemeHandler(parent)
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
            // program lets its copy go with the reply, so a movie is held once, in the engine.
            bytes = m_memory.take(path);
            type = QByteArrayLiteral("application/x-shockwave-flash");
        } else if (path == QLatin1String("player.html") || path == QLatin1String("player.js")) {
            QFile file(QStringLiteral(":/korvana/vector/") + path);
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
            type = path.endsWith(QLatin1String(".js")) ? QByteArrayLiteral("text/javascript")
                                                       : QByteArrayLiteral("text/html");
        } else if (path.startsWith(QLatin1String("ruffle/")) && !path.contains(QLatin1String(".."))) {
            QFile file(VectorPlayer::emulatorFolder() + QLatin1Char('/') + path.mid(7));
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
    QHash<QString, QByteArray> m_memory; // the movies not yet read by the page, by path
};

void VectorPlayer::prepareApplication()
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

bool VectorPlayer::runsAsAdministrator()
{
    return administratorCheck() ? administratorCheck()() : geteuid() == 0;
}

void VectorPlayer::setAdministratorCheck(std::function<bool()> check)
{
    administratorCheck() = std::move(check);
}

QString VectorPlayer::emulatorFolder()
{
    const QStringList candidates = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/ruffle"),
#ifdef KORVANA_RUFFLE_BUILD_FOLDER
        // Programs run from the build tree (tests, benchmarks) use the build's copy.
        QStringLiteral(KORVANA_RUFFLE_BUILD_FOLDER),
#endif
    };
    for (const QString &folder : candidates) {
        if (QFileInfo::exists(folder + QStringLiteral("/ruffle.js")))
            return folder;
    }
    return {};
}

VectorPlayer::VectorPlayer(QWidget *parent)
    : MoviePlayer(parent)
{
    m_poll.setInterval(40);
    connect(&m_poll, &QTimer::timeout, this, &VectorPlayer::poll);
    m_loading = new QLabel(QStringLiteral("正在打开动画，请稍候……"), this);
    m_loading->setObjectName(QStringLiteral("vectorLoading"));
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setAutoFillBackground(true);
    m_loading->hide();
    // The web view draws through a Qt Quick widget, which (unless Qt Quick renders in
    // software) has the window composed on the GPU. Qt sets a window up for that when it is
    // first shown with such a widget in it, and otherwise recreates the shown window when
    // the first one comes: a new native window that the window manager places anew. This
    // hidden one of the same kind declares the need as early as the player exists.
    auto *surface = new QQuickWidget(this);
    surface->setObjectName(QStringLiteral("vectorSurface"));
    surface->hide();
}

qsizetype VectorPlayer::heldMovieBytes() const
{
    return m_handler ? m_handler->heldBytes() : 0;
}

bool VectorPlayer::loadingShown() const
{
    return !m_loading->isHidden();
}

void VectorPlayer::showLoading(bool on)
{
    if (!on) {
        m_loading->hide();
        return;
    }
    // Drawn over the web view, in the stage's colours, until the movie's first frame.
    QPalette colours = m_loading->palette();
    colours.setColor(QPalette::Window, backgroundColor());
    colours.setColor(QPalette::WindowText, backgroundColor().lightness() < 128 ? Qt::white : Qt::black);
    m_loading->setPalette(colours);
    m_loading->setGeometry(rect());
    m_loading->show();
    m_loading->raise();
}

bool VectorPlayer::prepare()
{
    if (runsAsAdministrator() || emulatorFolder().isEmpty())
        return false;
    if (!m_view)
        startEngine();
    run(QStringLiteral("korvana.warm()"));
    return true;
}

VectorPlayer::~VectorPlayer()
{
    // The page goes before its profile.
    delete m_view;
    m_view = nullptr;
}

void VectorPlayer::startEngine()
{
    m_profile = new QWebEngineProfile(this); // no storage name: off the record, nothing on disk
    m_handler = new MovieSchemeHandler(m_profile);
    m_profile->installUrlSchemeHandler(kScheme, m_handler);
    m_profile->setUrlRequestInterceptor(new PlayerOnlyInterceptor(m_profile));
    m_view = new QWebEngineView(this);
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
    page->setBackgroundColor(backgroundColor());
    m_view->setPage(page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setGeometry(rect());
    m_view->show();
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_pageReady = ok;
        if (!ok)
            return;
        const QStringList waiting = std::exchange(m_waiting, {});
        for (const QString &script : waiting)
            run(script);
    });
    page->load(QUrl(address(QStringLiteral("player.html"))));
}

void VectorPlayer::run(const QString &script)
{
    if (!m_view)
        return;
    if (!m_pageReady) {
        m_waiting.append(script);
        return;
    }
    m_view->page()->runJavaScript(script);
}

bool VectorPlayer::LoadMovie(int, const QString &name, const QByteArray &bytes)
{
    ++m_generation;
    m_poll.stop();
    m_name.clear();
    m_totalFrames = -1;
    m_frame = -1;
    m_playing = false;
    m_showing = false;
    showLoading(false);
    if (m_handler)
        m_handler->clearMemory();
    run(QStringLiteral("korvana.unload()"));
    if (bytes.isEmpty())
        return true;
    const std::optional<swf::Movie> movie = swf::readMovie(bytes);
    if (!movie || movie->frameCount <= 0 || emulatorFolder().isEmpty())
        return false;
    // The engine refuses to start as root unless its sandbox is off, and the sandbox is what
    // keeps courseware in its place: under the administrator account no movie plays.
    if (runsAsAdministrator()) {
        emit refusedUnderAdministrator();
        return false;
    }
    if (!m_view)
        startEngine();
    ++m_loads;
    const QString moviePath = QStringLiteral("movie-%1.swf").arg(m_loads);
    const QString wrapperPath = QStringLiteral("wrapper-%1.swf").arg(m_loads);
    // The flash variables reach the courseware as the query of its address.
    const QString movieUrl = address(moviePath) + (FlashVars().isEmpty() ? QString() : QLatin1Char('?') + FlashVars());
    m_handler->setMemoryFile(moviePath, bytes);
    m_handler->setMemoryFile(wrapperPath, flashWrapperMovie(*movie, movieUrl));
    m_name = name;
    m_totalFrames = movie->frameCount;
    m_frame = 0;
    m_playing = autostart();

    QJsonObject settings;
    settings.insert(QStringLiteral("wrapper"), address(wrapperPath));
    settings.insert(QStringLiteral("total"), m_totalFrames);
    settings.insert(QStringLiteral("playing"), m_playing);
    settings.insert(QStringLiteral("loop"), loop());
    settings.insert(QStringLiteral("background"), colourName(backgroundColor()));
    QJsonObject parameters;
    for (const QString &pair : FlashVars().split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        parameters.insert(pair.left(equals), equals < 0 ? QString() : pair.mid(equals + 1));
    }
    settings.insert(QStringLiteral("parameters"), parameters);
    showLoading(true);
    run(QStringLiteral("korvana.load(%1)").arg(QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact))));
    m_sinceCommand.start();
    m_poll.start();
    return true;
}

void VectorPlayer::setFrameNum(int frame)
{
    if (m_totalFrames < 0)
        return;
    ++m_generation;
    m_frame = std::clamp(frame, 0, m_totalFrames - 1);
    m_sinceCommand.start();
    run(QStringLiteral("korvana.seek(%1, %2)").arg(m_frame).arg(m_playing ? QStringLiteral("true") : QStringLiteral("false")));
}

void VectorPlayer::Play()
{
    if (m_totalFrames < 0)
        return;
    ++m_generation;
    m_playing = true;
    m_sinceCommand.start();
    run(QStringLiteral("korvana.play(%1)").arg(loop() ? QStringLiteral("true") : QStringLiteral("false")));
}

void VectorPlayer::StopPlay()
{
    if (m_totalFrames < 0)
        return;
    ++m_generation;
    m_playing = false;
    run(QStringLiteral("korvana.stop()"));
}

void VectorPlayer::poll()
{
    if (!m_view || !m_pageReady || m_totalFrames < 0)
        return;
    const quint64 generation = m_generation;
    QPointer<VectorPlayer> self(this);
    m_view->page()->runJavaScript(QStringLiteral("korvana.state()"), [self, generation](const QVariant &state) {
        if (self)
            self->answered(state, generation);
    });
}

void VectorPlayer::answered(const QVariant &state, quint64 generation)
{
    // An answer to a question asked before the last command describes the old state.
    if (generation != m_generation || m_totalFrames < 0)
        return;
    const QVariantList values = state.toList();
    if (values.size() != 2)
        return;
    if (!m_showing) {
        m_showing = true;
        showLoading(false);
        emit movieShown();
    }
    m_frame = std::clamp(values.at(0).toInt(), 0, m_totalFrames - 1);
    const bool moved = values.at(1).toBool();
    if (m_playing && !moved && m_sinceCommand.elapsed() > kSettleMs)
        m_playing = false;
}

void VectorPlayer::resizeEvent(QResizeEvent *event)
{
    MoviePlayer::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
    m_loading->setGeometry(rect());
}

} // namespace korvana::extras
