// KorvanaMain: the point-reading program.
#include "extras/frmDongHua.h"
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
    korvana::extras::WireAnimationButton(reader);
    reader.show();
    return QApplication::exec();
}
