#include "ProgramWindows.h"

#include "audio/StretchPlayer.h"
#include "audio/modBass.h"
#include "drills/DrillLauncher.h"
#include "extras/frmDongHua.h"
#include "reader/ItemQueries.h"
#include "reader/ReaderControls.h"
#include "reader/frmXiaoXueEn.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"

#include <QLabel>

ProgramWindows::ProgramWindows(frmXiaoXueEn &reader)
    : m_reader(reader), m_segmented(&reader), m_correction(&reader)
{
    wireSettings();
    wireSpeaking();
    QObject::connect(&m_reader, &frmXiaoXueEn::sessionEnding, &m_segmented, [this] { unload(); });
    // 单词 and 排序 open the word drill and the sentence drill (the launcher is a child of
    // the reader and makes each window on first use); 动画 opens the animations.
    new korvana::drills::DrillLauncher(reader);
    korvana::extras::WireAnimationButton(reader);
}

void ProgramWindows::wireSettings()
{
    // A hidden child of the reader, set from the settings file; the reader takes every
    // change at once.
    const korvana::reader::ReaderControls &controls = m_reader.controls();
    m_settings.Form_Load(&m_reader, controls.picShuYe, controls.cmdPeiZhi, controls.imgBackShuYe->pixmap());
    m_reader.setOptions(m_settings.options());
    QObject::connect(&m_settings, &frmPeiZhi::optionsChanged, &m_reader,
                     [this](const ReaderOptions &options) { m_reader.setOptions(options); });
    QObject::connect(controls.cmdPeiZhi, &QPushButton::clicked, &m_settings, &frmPeiZhi::cmdPeiZhi_Click);
}

void ProgramWindows::wireSpeaking()
{
    const QPixmap pageBackground = m_reader.controls().imgBackShuYe->pixmap();
    m_segmented.setBackground(pageBackground);
    m_segmented.setFullReadingCheck([this] { return m_reader.isFullReading(); });
    m_correction.setBackground(pageBackground);

    // Every point-read item is handed to both windows; segmented reading takes the item's
    // stretch with its texts, so that its caption, text and waveform show one item.
    QObject::connect(&m_reader, &frmXiaoXueEn::itemHandedOver, &m_segmented, [this](const korvana::reader::ItemInfo &item) {
        const modBass::EngineState &audio = modBass::state();
        m_segmented.setStretch(audio.DuanQiDian, audio.DuanZhongDian, item.english, item.chinese);
        m_correction.showItem({item.id, item.pageKey, item.english, item.chinese});
    });
    // Segmented reading works on the stretch handed over last. It opens only over the reader
    // the pupil sees: a drill that plays sentences through the hidden reader opens nothing.
    // Decided once the handler that asked has run, since the sentence drill plays its first
    // sentence before it takes the reader's place.
    QObject::connect(
        &m_reader, &frmXiaoXueEn::segmentedReadingRequested, &m_segmented,
        [this] {
            if (m_reader.isVisible() && !m_reader.isMinimized())
                m_segmented.show();
        },
        Qt::QueuedConnection);
    // New audio takes the stretch and its texts with it; a page on the same audio keeps both.
    QObject::connect(&m_reader, &frmXiaoXueEn::pageChanged, &m_segmented, [this](const QString &, bool audioLoaded) {
        if (audioLoaded)
            m_segmented.clearStretch();
    });
    const modBass::StretchPlayer &stretch = m_reader.stretchPlayer();
    QObject::connect(&stretch, &modBass::StretchPlayer::started, &m_segmented, &frmFenDuanLangDu::unitAudioTakenOver);
    QObject::connect(&stretch, &modBass::StretchPlayer::progress, &m_segmented, &frmFenDuanLangDu::setProgress);
    QObject::connect(&stretch, &modBass::StretchPlayer::ended, &m_segmented, &frmFenDuanLangDu::stretchEnded);
    QObject::connect(&m_segmented, &frmFenDuanLangDu::correctionRequested, &m_correction,
                     [this](const QPoint &belowLeft, const QString &caption) {
                         m_correction.setWindowTitle(caption);
                         m_correction.move(belowLeft);
                         m_correction.show();
                     });
    QObject::connect(&m_correction, &frmXiuZheng::itemCorrected, &m_segmented,
                     [this](qlonglong, const QString &english, const QString &chinese) {
                         m_segmented.setTexts(english, chinese);
                     });
}

void ProgramWindows::unload()
{
    // In the order the program has always unloaded them: segmented reading, the daily tip,
    // the settings panel, the correction window. Each only hides, keeping its state.
    m_segmented.close();
    m_tips.close();
    m_settings.close();
    m_correction.close();
}

void ProgramWindows::showDailyTip()
{
    m_tips.Form_Load(m_reader.controls().imgBackShuYe->pixmap());
}
