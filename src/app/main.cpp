// KorvanaMain: the point-reading program.
#include "reader/frmSplash.h"
#include "reader/frmXiaoXueEn.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvanaMain"));

    frmSplash splash;
    if (splash.Form_Load() != frmSplash::Outcome::Loaded)
        return 0;
    frmXiaoXueEn reader;
    reader.Form_Load(&splash);
    reader.show();
    return QApplication::exec();
}
