#pragma once
#include <QStringList>

namespace korvana::book {

// Runs one subcommand of korvana-book and returns the process exit code
// (0 success, 1 failure of the work, 2 bad command line).
int runCommand(const QStringList &args);

// The subcommands; each takes the words after its name.
int runProtect(const QStringList &args);
int runUnprotect(const QStringList &args);
int runDiary(const QStringList &args);
int runBuild(const QStringList &args);
int runInspect(const QStringList &args);
int runConvert(const QStringList &args);
int runExport(const QStringList &args);
int runProposeRegions(const QStringList &args);
int runAlign(const QStringList &args);

class CommandLine;
// Protects the plain content database `plain` into `out` under the program's key, through a
// part file that must load back with `pages` pages before it replaces `out`. 0 on success,
// else the exit code after the failure has been reported.
int writeProtectedBook(const CommandLine &cl, const QString &plain, const QString &out, int pages);

} // namespace korvana::book
