// KorvanaMain: the point-reading program.
#include "drills/DrillLauncher.h"
#include "extras/frmMeiRiYiTie.h"
#include "reader/ReaderControls.h"
#include "reader/frmSplash.h"
#include "reader/frmXiaoXueEn.h"
#include "settings/frmPeiZhi.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>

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
    const korvana::reader::ReaderControls &controls = reader.controls();

    // The settings panel: a hidden child of the reader, set from the settings file, whose
    // every change the reader takes at once.
    frmPeiZhi settings;
    settings.Form_Load(&reader, controls.picShuYe, controls.cmdPeiZhi, controls.imgBackShuYe->pixmap());
    reader.setOptions(settings.options());
    QObject::connect(&settings, &frmPeiZhi::optionsChanged, &reader,
                     [&reader](const ReaderOptions &options) { reader.setOptions(options); });
    QObject::connect(controls.cmdPeiZhi, &QPushButton::clicked, &settings, &frmPeiZhi::cmdPeiZhi_Click);

    // 单词 and 排序 open the word drill and the sentence drill (the launcher is a child of
    // the reader and makes each window on first use).
    new korvana::drills::DrillLauncher(reader);

    reader.show();

    // The daily tip, above the reader; it closes itself when there is no tip file.
    frmMeiRiYiTie tips;
    tips.Form_Load(controls.imgBackShuYe->pixmap());
    return QApplication::exec();
}
