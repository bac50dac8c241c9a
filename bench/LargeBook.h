#pragma once
// The shape of the large book the start-up load benchmarks build (about 300 MB: page pictures
// and unit tracks dominate), and the incompressible bytes that fill its pictures and tracks.

#include <QByteArray>

#include <cstring>

namespace korvana::bench {

inline constexpr int kPages = 200;
inline constexpr qsizetype kPictureBytes = 1'000'000;
inline constexpr int kTracks = 20;
inline constexpr qsizetype kTrackBytes = 5'000'000;
inline constexpr int kItemsPerPage = 40;

// n bytes of xorshift noise from `seed`: nothing a database page or a cache could squeeze.
inline QByteArray noise(qsizetype n, quint64 seed)
{
    QByteArray b(n, Qt::Uninitialized);
    quint64 x = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (qsizetype i = 0; i + 8 <= n; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(b.data() + i, &x, 8);
    }
    return b;
}

} // namespace korvana::bench
