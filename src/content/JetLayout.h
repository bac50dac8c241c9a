#pragma once
// The parts of the Jet 4.0 file layout that the program reads itself, beside the mdbtools
// library: page size, the row table of a data page, little-endian fields, usage maps.

#include <QtGlobal>

#include <cstddef>

namespace korvana::jet {

constexpr int kPageSize = 4096;
constexpr int kRowCountOffset = 0x0C;   // data pages: number of rows, then their offsets
constexpr int kRowOffsetMask = 0x1FFF;  // an offset's low bits; the high bits flag the row
constexpr int kDeletedRow = 0x8000;
constexpr int kOverflowRow = 0x4000;
constexpr int kLongValueHeader = 12;    // memo and long binary fields: length, flags, pointer

inline quint32 get16(const unsigned char *p)
{
    return p[0] | (p[1] << 8);
}

inline quint32 get32(const unsigned char *p)
{
    return get16(p) | (get16(p + 2) << 16);
}

// Whether a usage map (a type byte, then a first page and a bitmap, or page pointers) is one
// the library walks without reading past it: a map of type 0 needs its first page.
inline bool usageMapWalkable(const unsigned char *map, size_t size)
{
    return size >= 1 && (map[0] != 0 || size >= 5);
}

} // namespace korvana::jet
