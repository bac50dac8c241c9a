#pragma once
// Builds a protected content file (korvana.dat) from a manifest: the one build that both
// korvana-book build and the studio run, with the same checks and messages.

#include <QString>
#include <QStringList>

namespace korvana::book {

struct BuildOutcome
{
    bool ok = false;
    QStringList faults; // each problem of the manifest with its place; nothing is written when there is one
    QString failure;    // why the writing failed, for a manifest without faults
    int pages = 0, items = 0, audio = 0; // what was written
    qint64 bytes = 0;                    // the written file's size
    // "Wrote OUT: N pages, ..." when it succeeded, else the faults and how many there were,
    // or why the writing failed; one line each.
    QString summary(const QString &out) const;
};

// Checks the manifest, writes the content database, protects it and reads it back the way
// the program loads it; only then replaces `out`.
BuildOutcome buildBook(const QString &manifestPath, const QString &out);

// Protects the plain content database `plain` into `out` under the program's content key,
// reads the result back and checks it has `pages` pages. Empty when done, else why not
// (`out` then left as it was).
QString protectContentDatabase(const QString &plain, const QString &out, int pages);

} // namespace korvana::book
