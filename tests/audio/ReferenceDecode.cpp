/*
 * Decodes a whole MP3 held in memory into interleaved signed 16-bit samples with libmpg123 in feed
 * mode. All bytes are fed at once, then reads repeat until the decoder asks for more input,
 * reports the end or fails. The rate and channel count come from the format it announces.
 */
#include "ReferenceDecode.h"

#include <mpg123.h>

namespace korvana::test {

Pcm decodeMp3(const QByteArray &mp3)
{
    Pcm pcm;
    mpg123_handle *mh = mpg123_new(nullptr, nullptr);
    if (!mh)
        return pcm;
    // MPG123_GAPLESS makes libmpg123 drop the encoder's delay and padding, so the output starts at
    // the first real sample.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    mpg123_format_none(mh);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(mh);
    mpg123_feed(mh, reinterpret_cast<const unsigned char *>(mp3.constData()), static_cast<size_t>(mp3.size()));
    std::vector<unsigned char> buf(1 << 16);
    for (;;) {
        size_t done = 0;
        const int rc = mpg123_read(mh, buf.data(), buf.size(), &done);
        if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int enc = 0;
            mpg123_getformat(mh, &rate, &pcm.channels, &enc);
            pcm.rate = static_cast<int>(rate);
        }
        const auto *s = reinterpret_cast<const std::int16_t *>(buf.data());
        // done counts bytes, so halving it gives the 16-bit samples read.
        pcm.samples.insert(pcm.samples.end(), s, s + done / 2);
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE || (rc != MPG123_OK && rc != MPG123_NEW_FORMAT))
            break;
    }
    mpg123_delete(mh);
    return pcm;
}

} // namespace korvana::test
