#pragma once
// Runs one of the built command-line programs (korvana-book) the way a book maker would and
// keeps what it printed and its exit code, for the tool tests.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace korvana::test {

struct ToolRun
{
    int exitCode = -1; // -1 when the program crashed or did not finish
    QByteArray out;    // standard output
    QString err;       // standard error
    // Standard output read as one JSON object (empty when it is none).
    QJsonObject json() const;
};

// Starts `program` with `args` and waits up to `timeoutMs` for it to end.
ToolRun runTool(const QString &program, const QStringList &args, int timeoutMs = 120000);

} // namespace korvana::test
