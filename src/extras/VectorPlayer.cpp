#include "extras/VectorPlayer.h"

#include "extras/BuildTreePaths.h"
#include "extras/FlashWrapper.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QTimer>

#include <unistd.h>

namespace korvana::extras {

using vectorlink::Message;
namespace command = vectorlink::command;
namespace report = vectorlink::report;

namespace {

// The host's page serves the movies under this address (see src/vectorhost).
const QString kMovieAddress = QStringLiteral("korvana-movie://player/");
// Playing is taken back only this long after a play or seek, since the movie may not have
// moved yet in the first frame tick after one.
constexpr qint64 kSettleMs = 300;
// The longest report taken from the host; reports are small.
constexpr qsizetype kMaxReportBytes = qsizetype(1) << 20;

QString colourName(const QColor &colour)
{
    return colour.isValid() ? colour.name(QColor::HexRgb) : QStringLiteral("#ffffff");
}

std::function<bool()> &administratorCheck()
{
    static std::function<bool()> check;
    return check;
}

struct HostCommand
{
    QString program;        // the executable; empty: the installed host
    QStringList arguments;  // its first arguments
};

HostCommand &hostCommand()
{
    static HostCommand command;
    return command;
}

QString firstExecutable(const QStringList &candidates)
{
    for (const QString &path : candidates) {
        const QFileInfo file(path);
        if (file.isFile() && file.isExecutable())
            return path;
    }
    return {};
}

} // namespace

void VectorPlayer::prepareApplication()
{
    // The stage is a native window (the host's window lives in it); its neighbours stay
    // drawn by the program as before.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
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
        // Programs run from the build tree (tests, benchmarks) use the build's copy.
        buildtree::emulatorFolder(),
    };
    for (const QString &folder : candidates) {
        if (!folder.isEmpty() && QFileInfo::exists(folder + QStringLiteral("/ruffle.js")))
            return folder;
    }
    return {};
}

QString VectorPlayer::hostProgram()
{
    if (!hostCommand().program.isEmpty())
        return hostCommand().program;
    return firstExecutable({
        QCoreApplication::applicationDirPath() + QStringLiteral("/korvana-vector"),
        // Programs run from the build tree (tests, benchmarks) use the build's host.
        buildtree::hostProgram(),
    });
}

void VectorPlayer::setHostCommand(const QString &program, const QStringList &arguments)
{
    hostCommand() = {program, arguments};
}

VectorPlayer::VectorPlayer(QWidget *parent)
    : MoviePlayer(parent)
    , m_reports(kMaxReportBytes)
{
    m_stage = new QWidget(this);
    m_stage->setObjectName(QStringLiteral("vectorStage"));
    m_loading = new QLabel(QStringLiteral("正在打开动画，请稍候……"), this);
    m_loading->setObjectName(QStringLiteral("vectorLoading"));
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setAutoFillBackground(true);
    m_loading->hide();
}

VectorPlayer::~VectorPlayer()
{
    endHost();
}

qsizetype VectorPlayer::heldMovieBytes() const
{
    return (m_host ? m_host->bytesToWrite() : 0) + m_hostHeld;
}

bool VectorPlayer::loadingShown() const
{
    return !m_loading->isHidden();
}

qint64 VectorPlayer::hostProcessId() const
{
    return m_host ? m_host->processId() : 0;
}

void VectorPlayer::showLoading(bool on)
{
    if (!on) {
        m_loading->hide();
        return;
    }
    // Drawn over the host's window, in the stage's colours, until the movie's first frame.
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
    if (runsAsAdministrator() || emulatorFolder().isEmpty() || !startHost())
        return false;
    send(command::kWarm, {});
    return true;
}

bool VectorPlayer::startHost()
{
    if (m_host)
        return true;
    const QString program = hostProgram();
    if (program.isEmpty())
        return false;
    m_reports = vectorlink::Reader(kMaxReportBytes);
    m_pageReady = false;
    m_pageAddress.clear();
    m_hostHeld = 0;
    QStringList arguments = hostCommand().arguments;
    arguments << QStringLiteral("--owner") << QString::number(QCoreApplication::applicationPid())
              << QStringLiteral("--emulator") << emulatorFolder();
    const bool embedded = QGuiApplication::platformName() == QLatin1String("xcb");
    if (embedded) {
        // The host makes its window inside the stage's: the program's windows stay as they
        // are (no window of the program is made again), and the loading notice, a window
        // too, lies above it.
        m_stage->setGeometry(rect());
        m_stage->setAttribute(Qt::WA_NativeWindow);
        m_loading->setAttribute(Qt::WA_NativeWindow);
        arguments << QStringLiteral("--stage") << QString::number(m_stage->winId());
        m_loading->winId();
        m_loading->raise();
    }
    m_host = new QProcess(this);
    if (!embedded) {
        // With no stage to show in (the offscreen platform, or a window system other than
        // X11) the host draws offscreen rather than open a window of its own on the desktop.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_host->setProcessEnvironment(environment);
    }
    m_host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_host, &QProcess::readyReadStandardOutput, this, &VectorPlayer::readReports);
    connect(m_host, &QProcess::finished, this, &VectorPlayer::lost);
    connect(m_host, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            lost();
    });
    m_host->start(program, arguments);
    sendSettings();
    return true;
}

void VectorPlayer::endHost()
{
    if (!m_host)
        return;
    QProcess *host = std::exchange(m_host, nullptr);
    host->disconnect(this);
    m_pageReady = false;
    m_hostHeld = 0;
    m_answers.clear();
    if (host->state() == QProcess::NotRunning) {
        host->deleteLater();
        return;
    }
    // The host ends by itself once its input closes; one that does not is terminated, then
    // killed. The application holds it until then, since the player may go at once.
    host->setParent(QCoreApplication::instance());
    connect(host, &QProcess::finished, host, &QObject::deleteLater);
    QTimer::singleShot(kHostGraceMs, host, [host] { host->terminate(); });
    QTimer::singleShot(kHostGraceMs + 1000, host, [host] { host->kill(); });
    host->closeWriteChannel();
}

void VectorPlayer::lost()
{
    if (!m_host)
        return;
    // A host that broke off is not given time: whatever of it still runs is killed now.
    if (m_host->state() != QProcess::NotRunning)
        m_host->kill();
    endHost();
    forget();
    emit hostLost();
}

void VectorPlayer::forget()
{
    m_name.clear();
    m_totalFrames = -1;
    m_frame = -1;
    m_playing = false;
    m_showing = false;
    showLoading(false);
}

void VectorPlayer::send(char kind, QJsonObject values, const QList<QByteArray> &blocks)
{
    if (m_host)
        m_host->write(vectorlink::encode({kind, std::move(values), blocks}));
}

void VectorPlayer::sendSettings()
{
    send(command::kSettings, {{QStringLiteral("background"), colourName(backgroundColor())},
                              {QStringLiteral("width"), width()},
                              {QStringLiteral("height"), height()}});
}

void VectorPlayer::evaluate(const QString &script, std::function<void(const QJsonValue &)> answer)
{
    if (!m_host)
        return;
    const int id = ++m_evaluations;
    m_answers.insert(id, std::move(answer));
    send(command::kEvaluate, {{QStringLiteral("id"), id}, {QStringLiteral("script"), script}});
}

void VectorPlayer::readReports()
{
    if (!m_host)
        return;
    m_reports.feed(m_host->readAllStandardOutput());
    while (std::optional<Message> message = m_reports.next()) {
        report(*message);
        if (!m_host)
            return;
    }
    // A host that speaks garbled is not trusted with anything more.
    if (m_reports.broken())
        lost();
}

void VectorPlayer::report(const Message &message)
{
    const QJsonObject &v = message.values;
    switch (message.kind) {
    case report::kPage:
        m_pageReady = v.value(QStringLiteral("ready")).toBool();
        m_pageAddress = QUrl(v.value(QStringLiteral("address")).toString());
        break;
    case report::kHeld:
        m_hostHeld = std::max<qint64>(0, v.value(QStringLiteral("bytes")).toInteger());
        break;
    case report::kResult: {
        const auto answer = m_answers.take(v.value(QStringLiteral("id")).toInt());
        if (answer)
            answer(v.value(QStringLiteral("value")));
        break;
    }
    case report::kState: {
        // A state the emulator gave before the last command describes the old state.
        if (v.value(QStringLiteral("generation")).toInteger(-1) != m_generation || m_totalFrames < 0)
            break;
        if (!m_showing) {
            m_showing = true;
            showLoading(false);
            emit movieShown();
        }
        m_frame = std::clamp(v.value(QStringLiteral("frame")).toInt(), 0, m_totalFrames - 1);
        const bool moved = v.value(QStringLiteral("moved")).toBool();
        if (m_playing && !moved && m_sinceCommand.elapsed() > kSettleMs)
            m_playing = false;
        break;
    }
    default:
        // The window the host shows in the stage, a failure (the host ends after it) and
        // anything unknown change nothing here.
        break;
    }
}

bool VectorPlayer::LoadMovie(int, const QString &name, const QByteArray &bytes)
{
    ++m_generation;
    forget();
    send(command::kUnload, {{QStringLiteral("generation"), m_generation}});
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
    if (!startHost())
        return false;
    ++m_loads;
    const QString moviePath = QStringLiteral("movie-%1.swf").arg(m_loads);
    const QString wrapperPath = QStringLiteral("wrapper-%1.swf").arg(m_loads);
    // The flash variables reach the courseware as the query of its address.
    const QString movieUrl = kMovieAddress + moviePath + (FlashVars().isEmpty() ? QString() : QLatin1Char('?') + FlashVars());
    m_name = name;
    m_totalFrames = movie->frameCount;
    m_frame = 0;
    m_playing = autostart();

    QJsonObject settings;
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
    // The movie goes to the host once; the program keeps no copy of it.
    send(command::kLoad,
         {{QStringLiteral("generation"), m_generation},
          {QStringLiteral("movie"), moviePath},
          {QStringLiteral("wrapper"), wrapperPath},
          {QStringLiteral("settings"), settings}},
         {bytes, flashWrapperMovie(*movie, movieUrl)});
    showLoading(true);
    m_sinceCommand.start();
    return true;
}

void VectorPlayer::setFrameNum(int frame)
{
    if (m_totalFrames < 0)
        return;
    ++m_generation;
    m_frame = std::clamp(frame, 0, m_totalFrames - 1);
    m_sinceCommand.start();
    send(command::kSeek, {{QStringLiteral("generation"), m_generation},
                          {QStringLiteral("frame"), m_frame},
                          {QStringLiteral("playing"), m_playing}});
}

void VectorPlayer::Play()
{
    if (m_totalFrames < 0)
        return;
    ++m_generation;
    m_playing = true;
    m_sinceCommand.start();
    send(command::kPlay, {{QStringLiteral("generation"), m_generation}, {QStringLiteral("loop"), loop()}});
}

void VectorPlayer::StopPlay()
{
    if (m_totalFrames < 0)
        return;
    ++m_generation;
    m_playing = false;
    send(command::kStop, {{QStringLiteral("generation"), m_generation}});
}

void VectorPlayer::resizeEvent(QResizeEvent *event)
{
    MoviePlayer::resizeEvent(event);
    m_stage->setGeometry(rect());
    m_loading->setGeometry(rect());
    sendSettings();
}

} // namespace korvana::extras
