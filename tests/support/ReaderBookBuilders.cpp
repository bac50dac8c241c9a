/*
 * Makes the bytes and rows that reader tests put into a book: a PNG page picture, 16-bit mono 8
 * kHz WAV tones, and page and item rows with fixed sizes and positions.
 */
#include "ReaderBookBuilders.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace korvana::test {

// A page picture of w x h pixels.
QByteArray pagePicture(int w, int h, QColor colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    // The QPainter is a temporary, so it finishes painting at the end of this statement, before
    // the image is saved.
    QPainter(&img).drawText(20, 40, QStringLiteral("page"));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

QByteArray toneWav(int hz)
{
    return toneSequenceWav({hz}, 1.0);
}

QByteArray toneSequenceWav(const std::vector<int> &hz, double secondsEach)
{
    const int rate = 8000;
    // Each tone gets rate * secondsEach samples: for {440, 0} at 0.5 s that is 4000 each, 8000
    // frames and 16000 bytes, and sample i takes its frequency from hz[i / each].
    const int each = static_cast<int>(rate * secondsEach);
    const int frames = each * static_cast<int>(hz.size());
    QByteArray pcm(frames * 2, '\0');
    for (int i = 0; i < frames; ++i) {
        const int f = hz[static_cast<size_t>(i / each)];
        // An amplitude of 1000 out of 32767 keeps the tone quiet, and 0 Hz gives sin(0), which is
        // silence.
        const auto v = static_cast<qint16>(1000 * std::sin(2 * 3.14159265 * f * i / rate));
        pcm[2 * i] = static_cast<char>(v & 0xFF);
        pcm[2 * i + 1] = static_cast<char>((v >> 8) & 0xFF);
    }
    auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    auto le16 = [&](quint16 v) { return le32(v).left(2); };
    // The RIFF size counts the 36 header bytes after it plus the data; fmt declares PCM format 1,
    // one channel, the rate, rate * 2 bytes a second, 2-byte frames and 16 bits.
    QByteArray out = "RIFF" + le32(static_cast<quint32>(36 + pcm.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1)
                     + le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(static_cast<quint32>(pcm.size()));
    return out + pcm;
}

PageRow readerPage(const char *key, int order, QVariant first, QVariant last, QVariant unitKey, QVariant ownAudio)
{
    PageRow p;
    p.key = QString::fromLatin1(key);
    p.order = order;
    p.picture = pagePicture(400, 500);
    p.unitAudioKey = unitKey;
    p.ownAudio = ownAudio;
    p.firstPage = first;
    p.lastPage = last;
    // This is 15 twips a pixel: 400 x 15 = 6000 and 500 x 15 = 7500.
    p.right = 6000; // 400 x 500 px at natural size
    p.bottom = 7500;
    return p;
}

ItemRow readerItem(qlonglong id, const char *pageKey, int order, QRect rect, double start, double end)
{
    ItemRow i;
    i.id = id;
    i.page = QString::fromLatin1(pageKey);
    i.order = order;
    i.left = rect.x();
    i.top = rect.y();
    i.width = rect.width();
    i.height = rect.height();
    i.start = start;
    i.end = end;
    return i;
}

} // namespace korvana::test
