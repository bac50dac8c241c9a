#include "extras/MoviePlayer.h"

#include "content/SwfFile.h"
#include "extras/VideoDecoder.h"

#include <algorithm>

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
    // Decided from the header and, for a SWF, its list of tags, without FFmpeg: probing
    // may run where the pupil waits, and FFmpeg is only ever given a container it plays.
    const QByteArray signature = bytes.left(3);
    // LZMA-compressed SWF carries no video FFmpeg reads; such a movie can only be a vector one.
    if (signature == "ZWS")
        return MovieKind::VectorFlash;
    if (signature == "FWS" || signature == "CWS") {
        const std::optional<swf::Movie> movie = swf::readMovie(bytes);
        const bool video = movie && std::any_of(movie->tags.cbegin(), movie->tags.cend(), [](const swf::Tag &tag) {
            return tag.code == swf::DefineVideoStream;
        });
        return video ? MovieKind::Video : MovieKind::VectorFlash;
    }
    return videoContainerOf(bytes) ? MovieKind::Video : MovieKind::Nothing;
}

} // namespace korvana::extras
