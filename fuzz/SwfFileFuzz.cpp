// The SWF reader with arbitrary bytes, as a deciphered courseware file may hold anything.
// Properties: it never reads past its input; a movie it reads has a sane header, a plain
// movie's tags fit in the bytes given, and a compressed (zlib or LZMA) movie's tags in the
// length its header declares.
#include "FuzzSupport.h"

#include "content/SwfFile.h"

#include <cmath>

using namespace korvana::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool quiet = (quietQt(), true); // qUncompress reports every broken body
    (void)quiet;
    const QByteArray bytes = bytesOf(data, size);
    const std::optional<korvana::swf::Movie> movie = korvana::swf::readMovie(bytes);
    if (!movie)
        return 0;
    require(bytes.startsWith("FWS") || bytes.startsWith("CWS") || bytes.startsWith("ZWS"), "only a SWF signature reads");
    require(movie->frameCount >= 0 && movie->frameCount <= 0xFFFF, "the frame count is a 16-bit number");
    require(std::isfinite(movie->frameRate) && movie->frameRate >= 0, "the frame rate is a number");
    if (movie->signature != 'F') {
        qsizetype body = 0;
        for (const korvana::swf::Tag &tag : movie->tags)
            body += tag.body.size();
        require(body <= static_cast<qsizetype>(movie->fileLength), "a compressed movie's tags fit its declared length");
    }
    if (movie->signature == 'F') {
        qsizetype body = 0;
        for (const korvana::swf::Tag &tag : movie->tags)
            body += tag.body.size();
        require(body <= bytes.size(), "a plain movie's tags come from its bytes");
    }
    return 0;
}
