/*
 * Builds the start-up texts and paths: the version string, the disk space the content needs, the
 * low-space and damaged-data notices, and the path of the single-instance lock. The damaged-data
 * notice carries the last error and a diagnostic text that mdlDesA deciphers from the two stored
 * hex constants on each call.
 */
#include "reader/StartupRules.h"

#include "content/mdlDesA.h"

#include <QDir>

#include <cmath>

namespace korvana::startup {
namespace {

// The diagnostic text is kept enciphered so that it reads as noise in the executable.
constexpr char kDiagnosticHex[] = "C72E471A38CE8CD2E3544E81EB6A5D3F";
constexpr char kDiagnosticKeyHex[] = "5A3C9E17B2D4F608";

} // namespace

QString versionText(int major, int minor, int revision)
{
    // The revision is padded to two digits: 1, 2, 3 give "1.2.03", while 1, 2, 123 give "1.2.123".
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision, 2, 10, QLatin1Char('0'));
}

qint64 neededSpaceMb(qint64 contentBytes)
{
    const double mb = static_cast<double>(contentBytes) / (1024.0 * 1024.0);
    // The result is three times the content's size in MiB, rounded to the nearest hundred with
    // halves up. 500 MiB gives 15 x 100 = 1500, and 10 MiB gives 0.3 + 0.5 floored, so 0.
    return static_cast<qint64>(std::floor(mb * 3 / 100 + 0.5)) * 100;
}

QString diskSpaceNoticeText(const QString &disk, qint64 neededMb)
{
    return disk + QStringLiteral("盘空间不足") + QString::number(neededMb) + QStringLiteral("兆，请清理！");
}

QString damagedDataNoticeText(const QString &lastError)
{
    return QStringLiteral("电脑系统中的数据连接已经损坏，请在点击按钮后打开的网页中下载修复包！") + QLatin1Char('\n')
           + QLatin1Char('[') + lastError + QLatin1Char(']') + QLatin1Char('\n') + QLatin1Char('{') + diagnosticText()
           + QLatin1Char('}');
}

QString diagnosticText()
{
    return mdlDesA::HexToText(mdlDesA::CipherHex(0, QLatin1String(kDiagnosticKeyHex), QLatin1String(kDiagnosticHex), 0));
}

QString instanceLockPath(const QString &runtimeFolder, const QString &tempFolder, unsigned uid)
{
    // The runtime folder is used only when it is non-empty and absolute. Otherwise the lock goes
    // in the temp folder, with the uid in its name so that each user gets a lock of their own.
    if (!runtimeFolder.isEmpty() && QDir::isAbsolutePath(runtimeFolder))
        return QDir(runtimeFolder).filePath(QStringLiteral("KorvanaMain.lock"));
    return QDir(tempFolder).filePath(QStringLiteral("KorvanaMain-%1.lock").arg(uid));
}

} // namespace korvana::startup
