/*
 * Dispatches the korvana-book command line: a fixed table pairs each subcommand name with a
 * one-line summary and the function that runs it. runCommand looks up the first word in that table
 * and hands the remaining words to the matching function. The same table feeds the printed
 * overview, so an entry added there is both listed and dispatched. "help" has no function and is
 * answered before the lookup.
 */
#include "BookCommands.h"

#include <QTextStream>

#include <cstdio>

namespace korvana::book {
namespace {

// A null run marks an entry that only appears in the overview; the lookup below skips it.
struct Command
{
    const char *name;
    const char *summary;
    int (*run)(const QStringList &args);
};

const Command kCommands[] = {
    {"build", "build a protected content file from a JSON manifest", runBuild},
    {"inspect", "load a content file (either format) as the program does and print it as JSON", runInspect},
    {"convert", "write a Jet 4.0 book (or any book) as a protected SQLCipher content file", runConvert},
    {"export", "write a book's manifest folder, with its pictures and audio files", runExport},
    {"protect", "write the protected form of a plain file (content or animation)", runProtect},
    {"unprotect", "write the plain form of a protected file", runUnprotect},
    {"diary", "show one day of the study diary, with changed lines flagged", runDiary},
    {"propose-regions", "find the sentences on a page picture and print them as items (JSON)", runProposeRegions},
    {"align", "find each line of a text in a recording and print the stretches (JSON)", runAlign},
    {"help", "show this overview", nullptr},
};

void printOverview(QTextStream &out)
{
    out << "Usage: korvana-book COMMAND [OPTIONS] ...\n\nCommands:\n";
    // leftJustified(16) pads without cutting, so "propose-regions" (15 characters) keeps one space
    // before its summary; a longer name would run into its text.
    for (const Command &c : kCommands)
        out << "  " << QString::fromLatin1(c.name).leftJustified(16) << c.summary << '\n';
    out << "\nRun 'korvana-book COMMAND --help' for the options of one command.\n";
}

} // namespace

int runCommand(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // An empty command line is a usage error: the overview goes to stderr and the exit code is 2.
    // An explicit help, --help or -h prints it to stdout and exits 0.
    if (args.isEmpty() || args.first() == QLatin1String("help") || args.first() == QLatin1String("--help")
        || args.first() == QLatin1String("-h")) {
        printOverview(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    for (const Command &c : kCommands) {
        // Names match exactly and case-sensitively; only the first word is consumed, so "inspect
        // a.dat" calls runInspect with ["a.dat"].
        if (args.first() == QLatin1String(c.name) && c.run)
            return c.run(args.mid(1));
    }
    err << "korvana-book: unknown command '" << args.first() << "'\n";
    printOverview(err);
    return 2;
}

} // namespace korvana::book
