/*
 * Runs a program until it ends or times out and keeps its exit code and both outputs; a timeout or
 * crash gives -1, with whatever output was read by then.
 */
#include "ToolRun.h"

#include <QJsonDocument>
#include <QProcess>

namespace korvana::test {

QJsonObject ToolRun::json() const
{
    // Output that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(out).object();
}

ToolRun runTool(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(timeoutMs);
    return {finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace korvana::test
