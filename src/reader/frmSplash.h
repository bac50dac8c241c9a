#pragma once
// The start-up window and the program's start: one instance only, the reveal, loading the
// book (twice if need be), the notices when it cannot be loaded, and the study day.

#include <QFile>
#include <QLockFile>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace korvana {

// What program start needs from the machine, replaceable in tests.
struct StartupEnvironment
{
    // Lock file that marks a running instance.
    QString lockFilePath;
    // Folder of the second load attempt, used when the temporary folder fails.
    QString secondAttemptFolder;
    // Free megabytes on the disk that holds path; 0 when unknown.
    std::function<qint64(const QString &path)> freeSpaceMb;
    // Pause between reveal frames, ms.
    int revealPauseMs = 1;

    static StartupEnvironment system();
};

namespace startup {
// Marks this process as the running instance for the rest of its life. False only when a
// running copy of the program (this user's, on this machine) holds the lock.
bool acquireInstanceLock(const QString &lockFilePath);
// Gives the mark up (tests).
void releaseInstanceLock();
// The content file, held open for reading from a successful load until the reader closes.
QFile &contentFile();
} // namespace startup

} // namespace korvana

class frmSplash : public QWidget
{
    Q_OBJECT
public:
    enum class Outcome { SecondInstance, MissingContent, NoDiskSpace, Damaged, Loaded };

    explicit frmSplash(korvana::StartupEnvironment env = korvana::StartupEnvironment::system(),
                       QWidget *parent = nullptr);
    ~frmSplash() override;

    // The program's start, in order. Loaded means the book is in memory, the content file
    // is held open and the study day is fixed; every other outcome ends the program.
    Outcome Form_Load();

    QLabel *imgSplash = nullptr;
    QLabel *lblQiDong = nullptr;

    // The held content file (open for reading while the book is in use).
    QFile &contentFile() { return korvana::startup::contentFile(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // One load attempt: an empty target is the first (in place), else the deciphered copy.
    bool loadBook(const QString &contentPath, const QString &target);
    Outcome diagnose(const QString &contentPath);

    korvana::StartupEnvironment m_env; // folders, lock file, pauses and probes of this start
    QString m_loadError; // why the last load attempt failed, taken when it failed
};

// The version text of this build ("1.0.00"), set by program start.
QString &BanBenHao();
