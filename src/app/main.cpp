// KorvanaMain: the point-reading program.
#include "audio/StretchPlayer.h"
#include "audio/modBass.h"
#include "extras/frmMeiRiYiTie.h"
#include "extras/frmXiuZheng.h"
#include "reader/ItemQueries.h"
#include "reader/ReaderControls.h"
#include "reader/frmSplash.h"
#include "reader/frmXiaoXueEn.h"
#include "settings/frmPeiZhi.h"
#include "speaking/frmFenDuanLangDu.h"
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

    // The settings panel: a hidden child of the reader, set from the settings file, whose
    // every change the reader takes at once.
    frmPeiZhi settings;
    const korvana::reader::ReaderControls &controls = reader.controls();
    settings.Form_Load(&reader, controls.picShuYe, controls.cmdPeiZhi, controls.imgBackShuYe->pixmap());
    reader.setOptions(settings.options());
    QObject::connect(&settings, &frmPeiZhi::optionsChanged, &reader,
                     [&reader](const ReaderOptions &options) { reader.setOptions(options); });
    QObject::connect(controls.cmdPeiZhi, &QPushButton::clicked, &settings, &frmPeiZhi::cmdPeiZhi_Click);

    // The segmented-reading and correction windows: hidden children of the reader, filled at
    // every point-read click, kept until the program ends.
    const QPixmap pageBackground = controls.imgBackShuYe->pixmap();
    frmFenDuanLangDu segmented(&reader);
    segmented.setBackground(pageBackground);
    segmented.setFullReadingCheck(
        [&controls] { return controls.cmdQuanDu->text() != QStringLiteral("全读"); });
    frmXiuZheng correction(&reader);
    correction.setBackground(pageBackground);
    struct HandedTexts
    {
        QString english, chinese;
    } handed; // the texts of the item handed over last
    QObject::connect(&reader, &frmXiaoXueEn::itemHandedOver, &reader,
                     [&](const korvana::reader::ItemInfo &item) {
                         handed = {item.english, item.chinese};
                         segmented.setTexts(item.english, item.chinese);
                         correction.showItem({item.id, item.pageKey, item.english, item.chinese});
                     });
    QObject::connect(&reader, &frmXiaoXueEn::segmentedReadingRequested, &reader, [&] {
        const modBass::EngineState &s = modBass::state();
        segmented.setStretch(s.DuanQiDian, s.DuanZhongDian, handed.english, handed.chinese);
        segmented.show();
    });
    QObject::connect(&reader.stretchPlayer(), &modBass::StretchPlayer::progress, &segmented,
                     &frmFenDuanLangDu::setProgress);
    QObject::connect(&segmented, &frmFenDuanLangDu::correctionRequested, &correction,
                     [&](const QPoint &belowLeft, const QString &caption) {
                         correction.setWindowTitle(caption);
                         correction.move(belowLeft);
                         correction.show();
                     });
    QObject::connect(&correction, &frmXiuZheng::itemCorrected, &segmented,
                     [&](qlonglong, const QString &english, const QString &chinese) {
                         handed = {english, chinese};
                         segmented.setTexts(english, chinese);
                     });

    reader.show();

    // The daily tip, above the reader; it closes itself when there is no tip file.
    frmMeiRiYiTie tips;
    tips.Form_Load(controls.imgBackShuYe->pixmap());
    return QApplication::exec();
}
