#pragma once
// Processes below a process, read from /proc: which are there, whether they still are, and
// the memory they hold (tests and benchmarks of the vector host, whose engine starts
// processes of its own).

#include <QList>
#include <QString>

namespace korvana::test {

struct ProcessId
{
    qint64 pid = 0;     // the process id
    quint64 start = 0;  // its start time, so that a reused id is not taken for it
};

// `root` and every process below it, `root` first.
QList<ProcessId> processFamily(qint64 root);
// The command name of `pid` (/proc/PID/comm), empty when it is gone.
QString processName(qint64 pid);
// Whether `process` still runs (a zombie does not).
bool processAlive(const ProcessId &process);
// Resident memory (VmRSS) of `root` and every process below it, in MB.
double familyResidentMb(qint64 root);

} // namespace korvana::test
