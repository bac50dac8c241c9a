// KorvanaMain: the point-reading program.
#include "reader/frmSplash.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvanaMain"));
    QApplication::setQuitOnLastWindowClosed(true);

    frmSplash splash;
    if (splash.Form_Load() != frmSplash::Outcome::Loaded)
        return 0;
    // The book is in memory; the reader window opens here once it exists.
    return QApplication::exec();
}
