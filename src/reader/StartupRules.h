#pragma once
// The rules of program start that need no window: the version text, the space a failed
// load asks for, and the texts of the start-up notices.

#include <QString>

namespace korvana::startup {

// "major.minor.revision" with the revision padded to two digits: 5.1.07.
QString versionText(int major, int minor, int revision);

// Megabytes a load of a content file of this many bytes needs: three times its size in
// MB (1 MB = 1024 x 1024 bytes), to the nearest multiple of 100, a half rounding up.
qint64 neededSpaceMb(qint64 contentBytes);

// "<disk>盘空间不足<needed>兆，请清理！"
QString diskSpaceNoticeText(const QString &disk, qint64 neededMb);

// The three lines of the damaged-data notice: the plea, "[" + last error + "]" and
// "{" + the deciphered diagnostic text + "}".
QString damagedDataNoticeText(const QString &lastError);

// The short diagnostic text, deciphered from the form it is kept in.
QString diagnosticText();

// Where the lock that marks a running copy lives: in the user's runtime folder
// (`runtimeFolder`, $XDG_RUNTIME_DIR, private to the user) as KorvanaMain.lock; only
// without an absolute one in the shared temporary folder, as KorvanaMain-<uid>.lock.
QString instanceLockPath(const QString &runtimeFolder, const QString &tempFolder, unsigned uid);

// What the pupil is told when another copy of the program already runs.
inline const QString kAlreadyRunningNotice = QStringLiteral("点读程序已经在运行了，请在任务栏里找到它。");

} // namespace korvana::startup
