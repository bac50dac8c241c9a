// KorvanaMain: the point-reading program.
#include "drills/DrillLauncher.h"
#include "reader/frmSplash.h"
#include "reader/frmXiaoXueEn.h"

#include <QApplication>

// The reader's 单词 and 排序 buttons open the word drill and the sentence drill.
static void wireDrills(frmXiaoXueEn &reader)
{
    new korvana::drills::DrillLauncher(reader); // a child of the reader
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvanaMain"));

    frmSplash splash;
    if (splash.Form_Load() != frmSplash::Outcome::Loaded)
        return 0;
    frmXiaoXueEn reader;
    reader.Form_Load(&splash);
    wireDrills(reader);
    reader.show();
    return QApplication::exec();
}
