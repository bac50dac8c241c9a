/*
 * Reads /proc to list a process and its descendants, to tell whether a process recorded earlier
 * still runs, and to sum their resident memory. Each process is parsed from /proc/PID/stat into
 * its parent, state and start time. The start time is kept alongside the id so that a reused id
 * does not pass for the old process.
 */
#include "ProcessTree.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <optional>

namespace korvana::test {
namespace {

struct Stat
{
    qint64 parent = -1;
    char state = 0;
    quint64 start = 0;
};

// The fields of /proc/PID/stat after the command's closing parenthesis.
std::optional<Stat> readStat(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = f.readAll();
    // The command name sits in parentheses and may itself hold spaces or ')', so the last ')'
    // marks where the plain fields begin; close + 2 skips it and the space after it.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // state, ppid, pgrp, session, tty, tpgid, flags, minflt, cminflt, majflt, cmajflt, utime,
    // stime, cutime, cstime, priority, nice, threads, itrealvalue, starttime
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    return Stat{fields.at(1).toLongLong(), fields.at(0).isEmpty() ? char(0) : fields.at(0).at(0), fields.at(19).toULongLong()};
}

} // namespace

QList<ProcessId> processFamily(qint64 root)
{
    QHash<qint64, QList<qint64>> children;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (!number)
            continue;
        if (const std::optional<Stat> stat = readStat(pid))
            children[stat->parent] << pid;
    }
    QList<ProcessId> family;
    QList<qint64> todo{root};
    while (!todo.isEmpty()) {
        const qint64 pid = todo.takeFirst();
        const std::optional<Stat> stat = readStat(pid);
        // A process gone since the snapshot is left out together with everything below it.
        if (!stat)
            continue;
        family << ProcessId{pid, stat->start};
        todo += children.value(pid);
    }
    return family;
}

QString processName(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().trimmed()) : QString();
}

bool processAlive(const ProcessId &process)
{
    const std::optional<Stat> stat = readStat(process.pid);
    return stat && stat->start == process.start && stat->state != 'Z' && stat->state != 'X';
}

double familyResidentMb(qint64 root)
{
    qint64 kb = 0;
    for (const ProcessId &process : processFamily(root)) {
        QFile f(QStringLiteral("/proc/%1/status").arg(process.pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                kb += line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return static_cast<double>(kb) / 1024.0;
}

} // namespace korvana::test
