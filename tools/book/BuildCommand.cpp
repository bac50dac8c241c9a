// korvana-book build: a protected content file from a JSON manifest.
#include "BookCommands.h"
#include "authoring/BookBuild.h"
#include "CommandSupport.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace korvana::book {

// Protects the finished plain database into out. protectContentDatabase returns an error message,
// empty on success. The result is 0, or 1 after the message is printed, so callers can return it
// as an exit code, as runConvert does.
int writeProtectedBook(const CommandLine &cl, const QString &plain, const QString &out, int pages)
{
    const QString error = protectContentDatabase(plain, out, pages);
    return error.isEmpty() ? 0 : cl.failure(error);
}

int runBuild(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Builds the protected content file OUT (korvana.dat) from the JSON manifest MANIFEST.\n"
                       "Nothing is written when the manifest has a fault; each fault is named with its place."));
    parser.addHelpOption();
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("the content file to write"), QStringLiteral("OUT"));
    parser.addOption(output);
    parser.addPositionalArgument(QStringLiteral("MANIFEST"), QStringLiteral("the book's manifest (JSON)"));
    CommandLine cl(QStringLiteral("build"), parser, args);
    if (cl.done())
        return cl.exitCode();
    if (parser.positionalArguments().size() != 1)
        return cl.usageError(QStringLiteral("expected one MANIFEST"));
    // An -o given with an empty value is refused the same as a missing one.
    if (!parser.isSet(output) || parser.value(output).isEmpty())
        return cl.usageError(QStringLiteral("name the output with -o OUT"));
    const QString manifestPath = parser.positionalArguments().first();
    const QString out = parser.value(output);

    // buildBook both checks the manifest and writes out. When ok is false with no faults, the
    // writing itself failed.
    const BuildOutcome built = buildBook(manifestPath, out);
    if (!built.ok) {
        // A fault of the manifest is printed with its place, one a line, with the count;
        // a failure of the writing itself alone.
        if (built.faults.isEmpty())
            return cl.failure(built.failure);
        QTextStream err(stderr);
        // Each line of the summary gets the command prefix on stderr, so every fault line names
        // its source. Exit code 1 matches cl.failure.
        for (const QString &line : built.summary(out).split(QLatin1Char('\n')))
            err << "korvana-book build: " << line << '\n';
        return 1;
    }
    QTextStream(stdout) << built.summary(out) << '\n';
    return 0;
}

} // namespace korvana::book
