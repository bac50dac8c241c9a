// korvana-book: the command-line tool for people who prepare books and for parents.
#include "BookCommands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    return korvana::book::runCommand(args);
}
