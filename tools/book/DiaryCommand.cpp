// korvana-book diary: shows a day's study records with the check of every line.
#include "BookCommands.h"
#include "CommandSupport.h"

#include "records/StudyRecords.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace korvana::book {

// The day passed to the reader is the first ten characters of the file name: "2024_03_15" from
// "2024_03_15.txt". A shorter name passes all of it.
int runDiary(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints the records of one diary file (such as xuexijilu/2024_03_15.txt) with their line\n"
                       "numbers; a line that was changed shows as \"%1\".\n"
                       "The day, and so the key, comes from the first 10 characters of the file name.")
            .arg(mdlFileBinText::kTamperedLine));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("a day file of the diary"));
    CommandLine cl(QStringLiteral("diary"), parser, args);
    if (cl.done())
        return cl.exitCode();
    if (parser.positionalArguments().size() != 1)
        return cl.usageError(QStringLiteral("expected one FILE"));
    const QString path = parser.positionalArguments().first();
    const QFileInfo info(path);
    if (!info.isFile())
        return cl.failure(QStringLiteral("no diary file '%1'").arg(path));

    QString text = mdlFileBinText::ReadDayRecordsFromFile(path, info.fileName().left(10));
    // CRLF becomes LF, and stdout is set to UTF-8, so the records print the same whatever the
    // locale's default encoding.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    out << text;
    return 0;
}

} // namespace korvana::book
