/*
 * Helpers that every fuzz target shares: Qt logging silenced, input files written to one temporary
 * folder per process, and a check that aborts so the fuzzer records a finding.
 */
#include "FuzzSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace korvana::fuzz {

void quietQt()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        // A fatal message is still printed, so the crash it ends in keeps its text.
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
            std::abort();
        }
    });
}

QString scratchFolder()
{
    static QTemporaryDir dir;
    return dir.path();
}

QString scratchFile(const QString &name, const QByteArray &bytes)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

void require(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

} // namespace korvana::fuzz
