#include "reader/frmSplash.h"

#include "content/ProgramEnv.h"
#include "content/SettingsKeys.h"
#include "content/TempFile.h"
#include "content/mdlDataBase.h"
#include "content/mdlDesA.h"
#include "reader/ReaderState.h"
#include "reader/StartupRules.h"
#include "reader/mdlAnime.h"
#include "records/StudyRecords.h"
#include "ui/PlatformServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using korvana::StartupEnvironment;

namespace {

constexpr int kWidth = 510;
constexpr int kHeight = 316;
const QString kContentFile = QStringLiteral("korvana.dat");

// The mount point that holds path: the Linux counterpart of a drive letter.
QString diskOf(const QString &path)
{
    if (path.isEmpty())
        return {};
    QString dir = QFileInfo(path).absolutePath();
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0)
        return dir;
    const dev_t device = st.st_dev;
    while (dir != QLatin1String("/")) {
        const QString up = QFileInfo(dir).absolutePath();
        struct stat upSt {};
        if (::stat(QFile::encodeName(up).constData(), &upSt) != 0 || upSt.st_dev != device)
            break;
        dir = up;
    }
    return dir;
}

// The picture of the start-up window, drawn rather than shipped.
QPixmap splashPicture()
{
    QPixmap pm(kWidth, kHeight);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(0x7F, 0xC8, 0xF8));
    sky.setColorAt(1, QColor(0xFF, 0xF3, 0xB0));
    p.fillRect(pm.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xD1, 0x4D));
    p.drawEllipse(QPoint(440, 60), 38, 38);
    p.setBrush(QColor(0x6C, 0xC0, 0x4A));
    p.drawEllipse(QRect(-80, 250, 400, 160));
    p.drawEllipse(QRect(220, 240, 420, 180));

    QFont title(QStringLiteral("Noto Sans CJK SC"));
    title.setPixelSize(46);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0x1E, 0x4F, 0x91));
    p.drawText(QRect(0, 70, kWidth, 70), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("小学英语点读"));
    QFont sub(QStringLiteral("Comic Neue"));
    sub.setPixelSize(24);
    sub.setBold(true);
    p.setFont(sub);
    p.setPen(QColor(0xE8, 0x5D, 0x2A));
    p.drawText(QRect(0, 140, kWidth, 40), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Point, listen and read!"));
    return pm;
}

} // namespace

namespace korvana::startup {
namespace {
std::unique_ptr<QLockFile> g_instanceLock;

// Whether the lock at `path` that `lock` could not take is held by a running copy of this
// program: a file of this user's, naming this program on this machine and a live process.
// A lock planted by someone else (in a shared folder) or left by anything else is none.
bool heldByRunningCopy(const QLockFile &lock, const QString &path)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return false;
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || info.st_uid != ::getuid())
        return false;
    if (application != QCoreApplication::applicationName() || host != QSysInfo::machineHostName())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
} // namespace

bool acquireInstanceLock(const QString &path)
{
    if (g_instanceLock)
        return true;
    auto lock = std::make_unique<QLockFile>(path);
    // A lock left by a program that died is taken over at once.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        g_instanceLock = std::move(lock);
        return true;
    }
    // Only another running copy stops the program; a lock that cannot be made at all (no
    // folder for it) or that anything else holds does not.
    return lock->error() != QLockFile::LockFailedError || !heldByRunningCopy(*lock, path);
}

void releaseInstanceLock()
{
    g_instanceLock.reset();
}

QFile &contentFile()
{
    static QFile file;
    return file;
}

} // namespace korvana::startup

QString &BanBenHao()
{
    static QString version =
        korvana::startup::versionText(PROJECT_VERSION_MAJOR, PROJECT_VERSION_MINOR, PROJECT_VERSION_PATCH);
    return version;
}

StartupEnvironment StartupEnvironment::system()
{
    StartupEnvironment env;
    env.lockFilePath = korvana::startup::instanceLockPath(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(), ::getuid());
    // Beside the temporary folder, /var/tmp lives on a disk rather than in memory and is
    // writable by every user: the counterpart of a drive's root folder.
    env.secondAttemptFolder = QStringLiteral("/var/tmp");
    env.freeSpaceMb = [](const QString &path) -> qint64 {
        std::error_code ec;
        const auto info = std::filesystem::space(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString(), ec);
        return ec ? 0 : static_cast<qint64>(info.available / 1024 / 1024);
    };
    return env;
}

frmSplash::frmSplash(StartupEnvironment env, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint), m_env(std::move(env))
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(kWidth, kHeight);
    imgSplash = new QLabel(this);
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    imgSplash->setGeometry(0, 0, kWidth, kHeight);
    imgSplash->setPixmap(splashPicture());
    lblQiDong = new QLabel(QStringLiteral("."), this);
    lblQiDong->setObjectName(QStringLiteral("lblQiDong"));
    lblQiDong->setGeometry(0, 220, kWidth, 40);
    lblQiDong->setAlignment(Qt::AlignCenter);
    QFont dots = lblQiDong->font();
    dots.setPixelSize(30);
    dots.setBold(true);
    lblQiDong->setFont(dots);
    lblQiDong->setStyleSheet(QStringLiteral("color: #1E4F91; background: transparent;"));
}

frmSplash::~frmSplash() = default;

frmSplash::Outcome frmSplash::Form_Load()
{
    // One instance at a time; the pupil is told why nothing else opens.
    if (!korvana::startup::acquireInstanceLock(m_env.lockFilePath)) {
        korvana::ui::showPlatformNotice(nullptr, {korvana::reader::kProgramTitle, korvana::startup::kAlreadyRunningNotice,
                                                  korvana::ui::NoticeIcon::Information});
        return Outcome::SecondInstance;
    }

    // The reveal, in a style drawn from "8|9|10".
    korvana::reseedRandomFromClock();
    const int styles[] = {8, 9, 10};
    move(screen() ? screen()->availableGeometry().center() - rect().center() : QPoint());
    mdlAnime::AnimateRegion(this, 1, styles[korvana::randomBelow(3)], m_env.revealPauseMs, 33);

    // The version text.
    BanBenHao() = korvana::startup::versionText(PROJECT_VERSION_MAJOR, PROJECT_VERSION_MINOR, PROJECT_VERSION_PATCH);

    // Two attempts: the book read in place (a Jet book: deciphered into a fresh temporary
    // file), then deciphered into a file in the second folder.
    const QString contentPath = korvana::programPath(kContentFile);
    bool opened = loadBook(contentPath, QString());
    if (!opened) {
        // The second folder is shared by every user of the machine: the file is created
        // exclusively, private to this user, under a name nobody can predict.
        const QString target = mdlDataBase::CreatePrivateFile(m_env.secondAttemptFolder, QStringLiteral("chk"), 5,
                                                              QStringLiteral(".tmp"));
        if (!target.isEmpty())
            opened = loadBook(contentPath, target);
    }

    // Neither worked: tell why and end.
    if (!opened)
        return diagnose(contentPath);

    // Hold the content file, fix the study day.
    contentFile().setFileName(contentPath);
    contentFile().open(QIODevice::ReadOnly);
    mdlFileBinText::FixStudyDay();
    return Outcome::Loaded;
}

bool frmSplash::loadBook(const QString &contentPath, const QString &target)
{
    mdlDataBase::resetBook();
    // A content file that cannot be read is the first thing that can go wrong; its reason
    // is taken at once, while it is still known.
    {
        QFile readable(contentPath);
        if (!readable.open(QIODevice::ReadOnly)) {
            m_loadError = readable.errorString();
            return false;
        }
    }
    mdlDataBase::LoadOptions options;
    options.progress = [this](const QString &caption) {
        lblQiDong->setText(caption);
        lblQiDong->repaint();
    };
    // The first attempt reads an SQLCipher book without writing a deciphered copy.
    if (target.isEmpty() && mdlDataBase::IsSqlCipherBook(contentPath)) {
        if (!mdlDataBase::OpenProtectedBook(contentPath, options))
            m_loadError = mdlDataBase::LastLoadError();
        mdlDataBase::GuanBiShuJuKu();
        return mdlDataBase::rsShuYe().isOpen();
    }
    const QString plain = mdlDesA::CipherFile(contentPath, mdlDesA::TextToHex(mdlDesA::ContentKeyText()), 0,
                                              mdlDesA::kContentSizeFactor, target);
    if (!mdlDataBase::DaKaiShuJuKu(plain, options))
        m_loadError = plain.isEmpty() ? QStringLiteral("no temporary file could be made") : mdlDataBase::LastLoadError();
    mdlDataBase::GuanBiShuJuKu();
    // The wipe removes ".tmp" files; anything else left by a failed decipher goes too.
    if (!plain.isEmpty() && QFile::exists(plain))
        QFile::remove(plain);
    return mdlDataBase::rsShuYe().isOpen();
}

frmSplash::Outcome frmSplash::diagnose(const QString &contentPath)
{
    using korvana::ui::Notice;
    using korvana::ui::NoticeIcon;
    if (!QFile::exists(contentPath)) {
        korvana::ui::showPlatformNotice(
            this, Notice{QStringLiteral("缺少课本"),
                         QStringLiteral("没有找到课本文件 %1。\n请把它放回程序所在的文件夹：\n%2")
                             .arg(kContentFile, QDir::toNativeSeparators(korvana::programFolder())),
                         NoticeIcon::Information});
        return Outcome::MissingContent;
    }

    const qint64 needed = korvana::startup::neededSpaceMb(QFileInfo(contentPath).size());
    const QString probe = mdlDataBase::LinShiWenJianMing();
    const qint64 freeMb = probe.isEmpty() || !m_env.freeSpaceMb ? 0 : m_env.freeSpaceMb(probe);
    const QString disk = diskOf(probe);
    if (!probe.isEmpty())
        QFile::remove(probe);
    if (freeMb < needed) {
        korvana::ui::showPlatformNotice(this, Notice{QStringLiteral("清理垃圾"),
                                                     korvana::startup::diskSpaceNoticeText(disk, needed),
                                                     NoticeIcon::Information});
        return Outcome::NoDiskSpace;
    }

    korvana::ui::showPlatformNotice(
        this, Notice{QStringLiteral("这是一个已知的系统错误"),
                     korvana::startup::damagedDataNoticeText(m_loadError),
                     NoticeIcon::Information});
    korvana::ui::openUrl(korvana::settings::read(korvana::settings::shuye::xiufuwangzhi));
    return Outcome::Damaged;
}

void frmSplash::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && contentFile().isOpen())
        close();
    QWidget::keyPressEvent(event);
}

void frmSplash::mousePressEvent(QMouseEvent *event)
{
    // Until the reader takes over, the loaded splash closes on a click.
    if (contentFile().isOpen())
        close();
    QWidget::mousePressEvent(event);
}
