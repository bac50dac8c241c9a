// KorvanaMain: the point-reading program.
#include "ProgramWindows.h"
#include "TerminationWatcher.h"
#include "content/BookFiles.h"
#include "content/ProgramEnv.h"
#include "extras/VectorPlayer.h"
#include "reader/frmSplash.h"
#include "reader/frmXiaoXueEn.h"
#include "shelf/ShelfWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QScreen>
#include <QTextStream>

namespace {

// Exit statuses: 0 after a normal session (or when another instance already runs),
// 1 when the start failed (no book, a damaged book, no disk space).
constexpr int kStartFailed = 1;
constexpr int kUsage = 2;

void say(const QString &text)
{
    QTextStream(stderr) << text << Qt::endl;
}

// The book this run opens. A program folder that holds its book, or that is no installed
// program (no installed books folder beside it), is a portable program: it opens its own
// book, or says that the book is missing, exactly as it always did. The installed program
// looks at the shelf: one book opens at once, several are shown to choose from (as is the
// shelf when asked for). Empty when there is nothing to open.
QString chooseBook(bool showShelf, korvana::app::TerminationWatcher &termination)
{
    namespace shelf = korvana::shelf;
    const QString programFolder = QFileInfo(korvana::executablePath()).absolutePath();
    const QString installed = shelf::installedBooksFolder(programFolder);
    if (!showShelf && !shelf::isInstalledProgram(programFolder))
        return programFolder;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    shelf::ShelfMemory memory(env);
    if (!memory.available())
        say(QStringLiteral("没有主文件夹（HOME）：书架记不住选过的书本。"));
    const auto findBooks = [env, installed, memory] {
        return shelf::examineBooks(shelf::bookFolders(shelf::bookRoots(env, installed), memory.addedFolders()));
    };
    if (!showShelf) {
        const QList<shelf::ShelfBook> books = findBooks();
        if (books.size() == 1 && books.front().problem.isEmpty())
            return books.front().folder;
        for (const shelf::ShelfBook &book : books)
            if (!book.problem.isEmpty())
                say(QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(book.folder), book.problem));
    }
    shelf::ShelfWindow window(findBooks, memory);
    // Large, but never beyond the screen (at 200 % a 1280 x 1024 screen is 640 x 512).
    const QSize available = window.screen() ? window.screen()->availableSize() : QSize(900, 640);
    window.resize(QSize(900, 640).boundedTo(available * 0.9));
    // An end asked for from outside (a logout, kill) closes the shelf without a choice.
    QObject::connect(&termination, &korvana::app::TerminationWatcher::terminationRequested, &window,
                     &QDialog::reject);
    if (termination.requested() || window.exec() != QDialog::Accepted)
        return {};
    return window.chosenFolder();
}

} // namespace

int main(int argc, char **argv)
{
    // The vector movie player's window settings must precede the application.
    korvana::extras::VectorPlayer::prepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvanaMain"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/korvana.svg")));
    korvana::app::TerminationWatcher termination;

    // korvana [--book DIR | --shelf]
    QString book;
    bool showShelf = false;
    const QStringList arguments = QApplication::arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--book") && i + 1 < arguments.size()) {
            book = QDir(arguments[++i]).absolutePath();
        } else if (arguments[i] == QLatin1String("--shelf")) {
            showShelf = true;
        } else {
            say(QStringLiteral("Usage: korvana [--book FOLDER | --shelf]"));
            return kUsage;
        }
    }
    if (book.isEmpty())
        book = chooseBook(showShelf, termination);
    if (book.isEmpty() || termination.requested())
        return 0;
    korvana::setProgramFolder(book);
    // The pupil's files of a book that cannot hold them go to the user's folders; say so
    // when even those cannot be made.
    if (const korvana::BookFiles files = korvana::bookFiles(); !files.problem().isEmpty())
        say(files.problem());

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
