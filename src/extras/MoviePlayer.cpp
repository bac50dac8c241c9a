#include "extras/MoviePlayer.h"

#include "extras/VideoDecoder.h"

#include <QPainter>

namespace korvana::extras {

void MoviePlayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}

bool MoviePlayer::autostart() const
{
    return m_flashVars.split(QLatin1Char('&')).contains(QStringLiteral("autostart=true"));
}

MovieKind probeMovie(const QByteArray &bytes)
{
    const QByteArray signature = bytes.left(3);
    const bool swf = signature == "FWS" || signature == "CWS";
    // FFmpeg does not read LZMA-compressed SWF; such a movie can only be a vector one.
    if (signature == "ZWS")
        return MovieKind::VectorFlash;
    const VideoDecoder picture(bytes, VideoDecoder::Track::Picture);
    if (picture.isOpen() && picture.frameCount() > 0)
        return MovieKind::Video;
    return swf ? MovieKind::VectorFlash : MovieKind::Nothing;
}

} // namespace korvana::extras
