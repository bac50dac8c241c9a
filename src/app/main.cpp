// KorvanaMain: the point-reading program.
#include "ProgramWindows.h"
#include "reader/frmSplash.h"
#include "reader/frmXiaoXueEn.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvanaMain"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/korvana.svg")));

    frmSplash splash;
    if (splash.Form_Load() != frmSplash::Outcome::Loaded)
        return 0;
    frmXiaoXueEn reader;
    reader.Form_Load(&splash);
    ProgramWindows windows(reader);
    reader.show();
    windows.showDailyTip();
    return QApplication::exec();
}
