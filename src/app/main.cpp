// KorvanaMain: the point-reading program.
#include "ProgramWindows.h"
#include "TerminationWatcher.h"
#include "extras/VectorPlayer.h"
#include "reader/frmSplash.h"
#include "reader/frmXiaoXueEn.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>

namespace {

// Exit statuses: 0 after a normal session (or when another instance already runs),
// 1 when the start failed (no book, a damaged book, no disk space).
constexpr int kStartFailed = 1;

} // namespace

int main(int argc, char **argv)
{
    // The vector movie player's URL scheme and engine settings must precede the application.
    korvana::extras::VectorPlayer::prepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvanaMain"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/korvana.svg")));
    korvana::app::TerminationWatcher termination;

    frmSplash splash;
    // An end asked for during the start closes the notice that may be waiting for the
    // pupil; the start then ends without opening the reader.
    const QMetaObject::Connection duringStart =
        QObject::connect(&termination, &korvana::app::TerminationWatcher::terminationRequested, &splash, [] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else if (modal)
                modal->close();
        });
    const frmSplash::Outcome outcome = splash.Form_Load();
    if (outcome == frmSplash::Outcome::SecondInstance)
        return 0;
    if (outcome != frmSplash::Outcome::Loaded)
        return kStartFailed;
    if (termination.requested())
        return 0;
    QObject::disconnect(duringStart);

    frmXiaoXueEn reader;
    reader.Form_Load(&splash);
    ProgramWindows windows(reader);
    // The reader's close ends the program, whatever window may still be on the screen.
    QObject::connect(&reader, &frmXiaoXueEn::sessionEnding, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    reader.show();
    windows.showDailyTip();
    // From here an end asked for from outside is a close by the program: no question, and
    // the session's end is written as at every close.
    const auto endSession = [&reader] {
        reader.closeByProgram();
        QApplication::quit();
    };
    QObject::connect(&termination, &korvana::app::TerminationWatcher::terminationRequested, &reader, endSession);
    if (termination.requested()) {
        endSession();
        return 0;
    }
    return QApplication::exec();
}
