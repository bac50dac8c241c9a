/*
 * Wires the side panel's playback pictures and labels to two signals and keeps their look: a click
 * on a speaker picture becomes stopRequested and a release on the bar becomes seekRequested,
 * showProgress and showStopped swap the pictures and bar, and the two labels' texts hold volume
 * and speed, read back with toInt.
 */
#include "reader/PlaybackPanel.h"

#include "audio/modBass.h"
#include "reader/ReaderControls.h"
#include "reader/ReaderRules.h"
#include "reader/ReaderWidgets.h"

#include <QLabel>

#include <algorithm>

namespace korvana::reader {

PlaybackPanel::PlaybackPanel(const ReaderControls &controls, QObject *parent) : QObject(parent), m_controls(controls)
{
    // Both speaker pictures emit stopRequested; showProgress and showStopped decide which one is
    // visible.
    for (ClickableLabel *speaker : m_controls.imgSound)
        connect(speaker, &ClickableLabel::clicked, this, &PlaybackPanel::stopRequested);
    connect(m_controls.imgMP3, &ClickableLabel::released, this, [this](Qt::MouseButton, QPoint p) {
        // A zero-height bar is skipped so the fraction never divides by zero; a release at y 30 on
        // a 120 px bar seeks to 0.25.
        if (m_controls.imgMP3->height() > 0)
            emit seekRequested(static_cast<double>(p.y()) / m_controls.imgMP3->height());
    });
}

void PlaybackPanel::showProgress(double fraction)
{
    // With fraction 0.5 and a 120 px frame the fill is 60 px tall from the top; std::max keeps a
    // negative fraction from giving a negative height.
    const int frameHeight = m_controls.shpMP3->height();
    // The bar is upright: its top is the start of the stretch.
    m_controls.picMP3->setGeometry(0, 0, m_controls.shpMP3->width(),
                                   std::max(0, roundHalfEven(fraction * frameHeight)));
    m_controls.imgSound[0]->show();
    m_controls.imgSound[1]->hide();
    m_controls.picMP3->show();
    m_controls.shpMP3->show();
}

void PlaybackPanel::showStopped()
{
    m_controls.imgSound[0]->hide();
    m_controls.imgSound[1]->show();
    m_controls.picMP3->hide();
    m_controls.shpMP3->hide();
}

int PlaybackPanel::volume() const
{
    return m_controls.lblYinLiang->text().toInt();
}

int PlaybackPanel::speed() const
{
    return m_controls.lblYuSu->text().toInt();
}

void PlaybackPanel::volumeReleased(Qt::MouseButton button)
{
    m_controls.lblYinLiang->setText(QString::number(modBass::StepVolume(volume(), button)));
}

void PlaybackPanel::speedReleased(Qt::MouseButton button)
{
    m_controls.lblYuSu->setText(QString::number(modBass::StepSpeed(speed(), button)));
}

} // namespace korvana::reader
