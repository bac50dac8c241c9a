#pragma once
// Flash movie files (SWF) at the level this program needs them: reading a movie's header
// and its list of tags. Writing small movies is SwfWriter.h.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

namespace korvana::swf {

// The header before a movie's body: signature, version, file length.
inline constexpr qsizetype kHeaderLength = 8;

// The SWF tag codes used here.
enum TagCode : int {
    End = 0,
    ShowFrame = 1,
    DefineShape = 2,
    SetBackgroundColor = 9,
    DoAction = 12,
    PlaceObject2 = 26,
    RemoveObject2 = 28,
    DefineVideoStream = 60,
    FileAttributes = 69,
    Metadata = 77,
};

struct Tag
{
    int code = 0;
    QByteArray body;
};

// What a movie file holds, its body uncompressed.
struct Movie
{
    char signature = 'F';  // 'F' plain, 'C' zlib, 'Z' LZMA
    int version = 0;
    quint32 fileLength = 0;  // the length the header declares (uncompressed)
    QRect frame;             // the stage in twips (1/20 pixel)
    double frameRate = 0;    // frames a second
    int frameCount = 0;
    std::optional<quint32> background; // the first SetBackgroundColor (0xRRGGBB)
    QList<Tag> tags;         // in file order, the End tag included
};

// Reads a movie from `bytes`, plain, zlib- or LZMA-compressed; nullopt when the bytes are
// no SWF or are cut short before the header ends. Tags are read up to the End tag or the
// end of the data (a truncated tag ends the list; a compressed body cut short gives what
// decodes of it).
std::optional<Movie> readMovie(const QByteArray &bytes);

} // namespace korvana::swf
