#include "content/JetFileCheck.h"

#include "content/JetDb.h"
#include "content/JetLayout.h"

#include <QFile>

#include <array>
#include <cmath>
#include <cstring>

namespace korvana {

using namespace jet;

namespace {

// RC4, which hides the password area of the first page.
void rc4(const unsigned char *key, int keyLength, unsigned char *data, int length)
{
    std::array<unsigned char, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

// Page n of the file, deciphered with RC4 under the database key when the pages are
// enciphered; empty when the file has no such page.
QByteArray readPage(QFile &file, quint32 n, quint32 databaseKey)
{
    if (!file.seek(static_cast<qint64>(n) * kPageSize))
        return {};
    QByteArray page = file.read(kPageSize);
    if (page.size() != kPageSize)
        return {};
    if (n != 0 && databaseKey != 0) {
        const quint32 k = databaseKey ^ n;
        const unsigned char key[4] = {static_cast<unsigned char>(k), static_cast<unsigned char>(k >> 8),
                                      static_cast<unsigned char>(k >> 16), static_cast<unsigned char>(k >> 24)};
        rc4(key, 4, reinterpret_cast<unsigned char *>(page.data()), kPageSize);
    }
    return page;
}

// The usage-map check of JetLayout.h for the map of the table defined on page `definition`,
// read straight from the file before the library walks it.
bool usageMapWalkable(QFile &file, quint32 definition, quint32 databaseKey)
{
    const QByteArray tdef = readPage(file, definition, databaseKey);
    if (tdef.isEmpty() || tdef[0] != 0x02)
        return false;
    const quint32 pointer = get32(reinterpret_cast<const unsigned char *>(tdef.constData()) + 55);
    const QByteArray holder = readPage(file, pointer >> 8, databaseKey);
    if (holder.isEmpty())
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(holder.constData());
    const int row = static_cast<int>(pointer & 0xFF);
    if (row >= static_cast<int>(get16(p + kRowCountOffset)) || kRowCountOffset + 2 + 2 * (row + 1) > kPageSize)
        return false;
    const int start = static_cast<int>(get16(p + kRowCountOffset + 2 + 2 * row) & kRowOffsetMask);
    const int end = row == 0 ? kPageSize : static_cast<int>(get16(p + kRowCountOffset + 2 * row) & kRowOffsetMask);
    return start < end && end <= kPageSize && jet::usageMapWalkable(p + start, static_cast<size_t>(end - start));
}

} // namespace

bool JetFileCheck::check(const QString &path, const QString &password)
{
    m_error.clear();
    m_databaseKey = 0;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = f.errorString();
        return false;
    }
    QByteArray header = f.read(kPageSize);
    m_size = f.size();
    const DatabaseKind kind = databaseKindOf(header);
    if (kind != DatabaseKind::Jet4) {
        m_error = QStringLiteral("the file is %1, not a Jet 4.0 database").arg(describeKind(kind));
        return false;
    }
    // Every page is whole, and the catalogue's page is there.
    if (header.size() < kPageSize || m_size % kPageSize != 0 || m_size < 4 * kPageSize) {
        m_error = QStringLiteral("the Jet database is cut short (%1 bytes, not whole pages)").arg(m_size);
        return false;
    }
    // The password area of the first page is hidden by RC4 under a fixed key, and the
    // password itself further masked by the whole days of the creation date.
    auto *h = reinterpret_cast<unsigned char *>(header.data());
    const unsigned char headerKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
    rc4(headerKey, 4, h + 0x18, 128);
    double created = 0;
    std::memcpy(&created, h + 0x72, 8);
    const quint32 mask = std::isfinite(created) && std::fabs(created) < 2e9
                             ? static_cast<quint32>(static_cast<qint32>(created))
                             : 0;
    QString stored;
    for (int i = 0; i < 40; i += 2) {
        const quint32 lo = h[0x42 + i] ^ ((mask >> (8 * (i % 4))) & 0xFF);
        const quint32 hi = h[0x42 + i + 1] ^ ((mask >> (8 * ((i + 1) % 4))) & 0xFF);
        const char16_t c = static_cast<char16_t>(lo | (hi << 8));
        if (c == 0)
            break;
        stored.append(QChar(c));
    }
    if (!stored.isEmpty() && stored != password) {
        m_error = QStringLiteral("the Jet database has another database password");
        return false;
    }
    m_databaseKey = get32(h + 0x3E);
    // The catalogue is the table defined on page 2.
    if (!usageMapWalkable(f, 2, m_databaseKey)) {
        m_error = QStringLiteral("the catalogue of the Jet database is damaged");
        return false;
    }
    return true;
}

} // namespace korvana
