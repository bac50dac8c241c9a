// korvana-vector: the web engine for the program's vector movies, in a process of its own.
// Started by the program only: korvana-vector --owner PID --emulator FOLDER [--stage WINDOW]
// Commands come on standard input and reports go to standard output (vectorlink/VectorLink.h).
// It ends when the program closes its standard input, when the program ends, or on a stream
// it cannot read.

#include "VectorHost.h"

#include <QApplication>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Moves the protocol's pipes off descriptors 0 and 1 to descriptors no child inherits, and
// puts /dev/null and standard error in their place: the engine and the libraries write to
// standard output, which must carry nothing but reports.
bool takePipes(int &commands, int &reports)
{
    commands = fcntl(0, F_DUPFD_CLOEXEC, 3);
    reports = fcntl(1, F_DUPFD_CLOEXEC, 3);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (commands < 0 || reports < 0 || nothing < 0 || dup2(nothing, 0) < 0 || dup2(2, 1) < 0)
        return false;
    close(nothing);
    return fcntl(commands, F_SETFL, fcntl(commands, F_GETFL) | O_NONBLOCK) == 0;
}

QString argumentAfter(const QStringList &arguments, const QString &name)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    int commands = -1;
    int reports = -1;
    if (!takePipes(commands, reports))
        return 2;
    // A program that stops reading ends the host at its next report, not with a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // The host ends with the program, also when the program is killed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    korvana::vectorhost::VectorHost::prepareApplication();
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qint64 owner = argumentAfter(arguments, QStringLiteral("--owner")).toLongLong();
    if (owner <= 0 || getppid() != owner)
        return 2; // the program ended before the line above took effect, or someone else started it
    korvana::vectorhost::VectorHost host(commands, reports, argumentAfter(arguments, QStringLiteral("--emulator")),
                                         argumentAfter(arguments, QStringLiteral("--stage")).toULongLong());
    if (geteuid() == 0) {
        // The engine cannot keep its sandbox as root, and courseware never runs without it.
        host.send({korvana::vectorlink::report::kFailed, {{QStringLiteral("why"), QStringLiteral("root")}}, {}});
        return 1;
    }
    if (!host.start())
        return 1;
    return app.exec();
}
