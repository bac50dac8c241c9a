#pragma once
// Parsing and reporting shared by the subcommands of korvana-book.

#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace korvana::book {

class CommandLine
{
public:
    // Parses args (the words after the subcommand). done() is true when the command should
    // end at once: --help was printed, or the words did not parse.
    CommandLine(const QString &command, QCommandLineParser &parser, const QStringList &args)
        : m_command(command)
    {
        if (!parser.parse(QStringList{QStringLiteral("korvana-book ") + command} + args)) {
            m_exit = usageError(parser.errorText());
            m_done = true;
        } else if (parser.isSet(QStringLiteral("help"))) {
            // The parser names the executable by its path; show the tool and the subcommand.
            QString help = parser.helpText();
            const qsizetype end = help.indexOf(QLatin1String(" [options]"));
            if (help.startsWith(QLatin1String("Usage: ")) && end > 0)
                help.replace(7, end - 7, QLatin1String("korvana-book ") + command);
            QTextStream(stdout) << help;
            m_done = true;
        }
    }

    bool done() const { return m_done; }
    int exitCode() const { return m_exit; }

    // A command line that does not fit: the message, the usage, exit code 2.
    int usageError(const QString &message) const
    {
        QTextStream err(stderr);
        err << "korvana-book " << m_command << ": " << message << "\n"
            << "Run 'korvana-book " << m_command << " --help' for its options.\n";
        return 2;
    }
    // The work failed: the message, exit code 1.
    int failure(const QString &message) const
    {
        QTextStream(stderr) << "korvana-book " << m_command << ": " << message << "\n";
        return 1;
    }

private:
    QString m_command;
    bool m_done = false;
    int m_exit = 0;
};

} // namespace korvana::book
