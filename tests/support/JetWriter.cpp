/*
 * Writes a Jet database file page by page, for tests that need a book or corrections database to
 * read. A caller hands writeJetDatabase tables of columns and rows. Each table's rows are packed
 * first, and long values go onto pages of their own as they are met. Its data pages are then
 * written in one run. After all data, the page holding every usage map is written, then each table
 * definition, the global page and last the header, because each of these needs page numbers and
 * row counts that are only known by then. Writer hands out page numbers in rising order and
 * enciphers every page but page 0 when asked. mdbToolsTables and mdbToolsExport read a written
 * file back through the mdb-tools programs.
 */
#include "JetWriter.h"

#include "content/DatabasePasswords.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <array>
#include <cmath>
#include <cstring>
#include <map>

namespace korvana::test {

namespace {

// Every page, including the header, is this size, so page n starts at byte n * 4096 of the file.
constexpr int kPageSize = 4096;
constexpr int kDataHeader = 14;      // page type, flags, free space, owner, reserved, row count
constexpr int kInlineLimit = 64;     // long values up to this size stay in their row
// 4096 - 14 - 2 = 4080: the page header plus one two-byte row offset leave this much for the
// single row.
constexpr int kLongValueRow = kPageSize - kDataHeader - 2; // one row filling a long-value page
constexpr int kCatalogPage = 2;      // the object catalogue's table definition
constexpr int kMapPage = 3;          // rows holding every table's page usage maps

// Little-endian over bytes that already exist; `at + 1` must lie inside `b`, which is why pages
// are made full size before anything is put into them.
void put16(QByteArray &b, int at, quint32 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

// Low 16 bits at `at`, high 16 bits at `at + 2`, so 0x11223344 becomes 44 33 22 11.
void put32(QByteArray &b, int at, quint32 v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

void append16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void append32(QByteArray &b, quint32 v)
{
    append16(b, v & 0xFFFF);
    append16(b, v >> 16);
}

// RC4, the stream cipher of the header and of enciphered pages.
void rc4(const unsigned char *key, int keyLength, unsigned char *data, qsizetype length)
{
    // Key schedule: start from the identity permutation and mix the key into it, repeating the key
    // cyclically; keyLength must not be zero.
    std::array<unsigned char, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    int i = 0, j = 0;
    // XORing with the keystream in place, the same call both enciphers and deciphers.
    for (qsizetype n = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

// Two little-endian bytes per UTF-16 unit, so a character outside the basic plane takes two units
// and four bytes.
QByteArray ucs2(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const QChar c : text)
        append16(out, c.unicode());
    return out;
}

// Text as the row stores it: compressed Unicode (0xFF 0xFE, then one byte per character
// below 256 and a zero byte switching to and from two-byte runs) when the column asks for it
// and the text allows it, else two bytes per character.
QByteArray encodeText(const QString &text, bool compressed)
{
    // Uncompressed columns and empty text take the plain two-byte form, without the 0xFF 0xFE
    // marker.
    if (!compressed || text.isEmpty())
        return ucs2(text);
    QByteArray out("\xFF\xFE", 2);
    bool narrow = true;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Zero counts as wide too, so it always leads to the fallback below. For "a中" the output
        // is FF FE 61 00 2D 4E: 'a' narrow, a zero switch, then U+4E2D as two bytes.
        const bool fits = u > 0 && u < 256;
        if (!fits && (u & 0xFF) == 0)
            return ucs2(text); // a wide character whose low byte would read as a switch
        // A zero byte goes out only when the run changes width, so all-Latin text such as "ab"
        // stays FF FE 61 62 with no switch at all.
        if (fits != narrow) {
            out.append('\0');
            narrow = fits;
        }
        if (narrow)
            out.append(char(u));
        else
            append16(out, u);
    }
    return out;
}

// Zero marks a variable-length type (text, memo, binary); those go into the row's variable area,
// and isFixed builds on this.
int fixedSize(JetType type)
{
    switch (type) {
    case JetType::Byte: return 1;
    case JetType::Integer: return 2;
    case JetType::Long: return 4;
    case JetType::Single: return 4;
    case JetType::Double: return 8;
    case JetType::DateTime: return 8;
    case JetType::Decimal: return 17;
    default: return 0;
    }
}

bool isFixed(JetType type)
{
    return fixedSize(type) > 0;
}

// A decimal's 17 bytes: a sign byte, then the unscaled magnitude as four 32-bit words, most
// significant word first, each word little-endian.
QByteArray encodeDecimal(const QString &text, int scale)
{
    // Worked through: "-12.5" with scale 2 gives whole "12" and fraction "50", so the digits
    // "1250" become words[0] = 1250, and the bytes are 0x80 then the four words from most
    // significant down.
    QString digits = text.trimmed();
    const bool negative = digits.startsWith('-');
    if (negative || digits.startsWith('+'))
        digits.remove(0, 1);
    QString whole = digits, fraction;
    if (const qsizetype dot = digits.indexOf('.'); dot >= 0) {
        whole = digits.left(dot);
        fraction = digits.mid(dot + 1);
    }
    // The fraction is padded with zeros or cut to exactly `scale` digits, so extra digits are
    // dropped rather than rounded.
    fraction = fraction.leftJustified(scale, '0').left(scale);
    const QString all = whole + fraction;
    std::array<quint32, 4> words{}; // least significant first
    for (const QChar d : all) {
        // Each digit multiplies the 128-bit number by ten and adds the digit, carrying between the
        // 32-bit words from the least significant up.
        quint64 carry = static_cast<quint64>(d.digitValue());
        for (quint32 &w : words) {
            const quint64 v = static_cast<quint64>(w) * 10 + carry;
            w = static_cast<quint32>(v);
            carry = v >> 32;
        }
    }
    QByteArray out;
    out.append(negative ? char(0x80) : char(0));
    for (int w = 3; w >= 0; --w)
        append32(out, words[w]);
    return out;
}

QByteArray encodeFixed(const JetColumn &column, const QVariant &v)
{
    QByteArray out;
    switch (column.type) {
    case JetType::Byte: out.append(char(v.toInt())); break;
    // Narrowed through qint16, so values outside the 16-bit range keep only their low 16 bits.
    case JetType::Integer: append16(out, static_cast<quint16>(static_cast<qint16>(v.toInt()))); break;
    case JetType::Long: append32(out, static_cast<quint32>(static_cast<qint32>(v.toLongLong()))); break;
    case JetType::Single: {
        const float f = v.toFloat();
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        append32(out, bits);
        break;
    }
    case JetType::Double:
    // A date is stored like a double: its eight bytes, low word first.
    case JetType::DateTime: {
        const double d = v.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        append32(out, static_cast<quint32>(bits));
        append32(out, static_cast<quint32>(bits >> 32));
        break;
    }
    case JetType::Decimal: out = encodeDecimal(v.toString(), column.scale); break;
    default: break;
    }
    return out;
}

class Writer
{
public:
    Writer(QFile &file, const JetOptions &options) : m_file(file), m_options(options) {}

    // Pages are handed out in rising order and never reused, so the count is also the file's
    // length in pages.
    quint32 allocate() { return m_nextPage++; }
    quint32 pageCount() const { return m_nextPage; }

    // Writes page n, enciphered when the database is.
    bool writePage(quint32 n, QByteArray page)
    {
        // Pads a short page with zeros, and cuts a longer one, so exactly one page is written.
        page.resize(kPageSize, '\0');
        // Page 0 stays plain. Every other page gets its own four-byte key, the database key XORed
        // with its page number and laid out low byte first.
        if (m_options.encrypt && n != 0) {
            const quint32 k = m_options.databaseKey ^ n;
            const unsigned char key[4] = {static_cast<unsigned char>(k), static_cast<unsigned char>(k >> 8),
                                          static_cast<unsigned char>(k >> 16), static_cast<unsigned char>(k >> 24)};
            rc4(key, 4, reinterpret_cast<unsigned char *>(page.data()), page.size());
        }
        // Seeking to the page's place lets pages be written in any order, so the definition pages
        // reserved early can be filled after their data exists.
        return m_file.seek(static_cast<qint64>(n) * kPageSize) && m_file.write(page) == kPageSize;
    }

    // Stores a long value on long-value pages; returns the 12-byte field header (the value
    // itself follows it in the row when it is small enough to stay there).
    bool storeLong(const QByteArray &bytes, QByteArray &field)
    {
        field.clear();
        // Up to 64 bytes: the length with the top bit set, two zero words, and then the bytes
        // themselves inside the row.
        if (bytes.size() <= kInlineLimit) {
            append32(field, static_cast<quint32>(bytes.size()) | 0x80000000u);
            append32(field, 0);
            append32(field, 0);
            field += bytes;
            return true;
        }
        // Up to 4080 bytes: the length with bit 30 set and a pointer of page << 8 (row 0) to one
        // long-value page.
        if (bytes.size() <= kLongValueRow) {
            const quint32 page = allocate();
            append32(field, static_cast<quint32>(bytes.size()) | 0x40000000u);
            append32(field, page << 8);
            append32(field, 0);
            return writePage(page, longValuePage(bytes));
        }
        // A chain: each page's one row starts with the pointer to the next page's row.
        const int chunk = kLongValueRow - 4;
        const qsizetype pieces = (bytes.size() + chunk - 1) / chunk;
        const quint32 first = m_nextPage;
        // The whole run is reserved before writing, so the page numbers of a chain follow one
        // another.
        m_nextPage += static_cast<quint32>(pieces);
        for (qsizetype i = 0; i < pieces; ++i) {
            QByteArray row;
            append32(row, i + 1 < pieces ? (first + static_cast<quint32>(i) + 1) << 8 : 0);
            row += bytes.mid(i * chunk, chunk);
            if (!writePage(first + static_cast<quint32>(i), longValuePage(row)))
                return false;
        }
        // With no flag bits set, the length word tells a reader that the pointer leads to a chain.
        append32(field, static_cast<quint32>(bytes.size()));
        append32(field, first << 8);
        append32(field, 0);
        return true;
    }

private:
    // One row placed at the very end of the page. The free-space word is what is left after the
    // header, one offset and the row, and the offset at 14 points to the row.
    static QByteArray longValuePage(const QByteArray &row)
    {
        QByteArray page(kPageSize, '\0');
        page[0] = 0x01;
        page[1] = 0x01;
        put16(page, 2, static_cast<quint32>(kPageSize - kDataHeader - 2 - row.size()));
        std::memcpy(page.data() + 4, "LVAL", 4);
        put16(page, 12, 1);
        put16(page, 14, static_cast<quint32>(kPageSize - row.size()));
        std::memcpy(page.data() + kPageSize - row.size(), row.constData(), row.size());
        return page;
    }

    QFile &m_file;
    const JetOptions &m_options;
    quint32 m_nextPage = 0;
};

// A table as laid out in the file: its definition page, its data pages and their rows.
struct Layout
{
    const JetTable *table = nullptr;
    quint32 definitionPage = 0;
    // Filled in by writeTable with consecutive page numbers, which is what one usage map needs.
    std::vector<quint32> dataPages;
    int mapRow = 0; // row of the map page holding its usage map; the free-space map follows
};

// Packs one row: column count, fixed values, variable values, the offsets of the variable
// values in reverse order (end of data first), their count and the null mask.
bool packRow(Writer &w, const JetTable &table, const QVariantList &values, QByteArray &row, QString *error)
{
    // The null mask has one bit per column, rounded up to whole bytes: 9 columns need 2.
    const int columns = static_cast<int>(table.columns.size());
    QByteArray fixed, variable;
    std::vector<int> varOffsets;
    QByteArray nulls((columns + 7) / 8, '\0');
    int fixedLength = 0;
    // Fixed columns take their full size even when null, so the variable area always starts at 2 +
    // the sum of the fixed sizes.
    for (const JetColumn &c : table.columns)
        fixedLength += fixedSize(c.type);
    for (int i = 0; i < columns; ++i) {
        const JetColumn &c = table.columns[i];
        const QVariant v = i < values.size() ? values[i] : QVariant();
        const bool present = v.isValid();
        if (present)
            nulls[i / 8] = char(nulls[i / 8] | (1 << (i % 8)));
        if (isFixed(c.type)) {
            fixed += present ? encodeFixed(c, v) : QByteArray(fixedSize(c.type), '\0');
            continue;
        }
        // Every variable column gets an offset, measured from the start of the row, even a null
        // one, which then has zero length.
        varOffsets.push_back(2 + fixedLength + static_cast<int>(variable.size()));
        if (!present)
            continue;
        if (c.type == JetType::Text) {
            variable += encodeText(v.toString(), c.compressed);
        } else {
            // Memo text is encoded like Text but, like binary data, is stored through storeLong,
            // so a large value may take pages before its row is placed.
            const QByteArray bytes = c.type == JetType::Memo ? encodeText(v.toString(), c.compressed) : v.toByteArray();
            QByteArray field;
            if (!w.storeLong(bytes, field)) {
                if (error)
                    *error = QStringLiteral("cannot write a long value");
                return false;
            }
            variable += field;
        }
    }
    row.clear();
    append16(row, columns);
    row += fixed;
    row += variable;
    // Example: a Long and the uncompressed Text "ab" give 02 00, four value bytes, 61 00 62 00,
    // the end offset 10, the offset 6, the count 1 and the mask 03, which is 17 bytes in all.
    append16(row, static_cast<quint32>(2 + fixedLength + variable.size())); // end of the variable data
    for (auto it = varOffsets.rbegin(); it != varOffsets.rend(); ++it)
        append16(row, *it);
    append16(row, static_cast<quint32>(varOffsets.size()));
    row += nulls;
    // A row must fit a page along with the page header and its own two-byte offset.
    if (row.size() > kPageSize - kDataHeader - 2) {
        if (error)
            *error = QStringLiteral("a row of %1 is too long").arg(table.name);
        return false;
    }
    return true;
}

// A data page of table rows, owned by the table definition at owner.
class DataPage
{
public:
    explicit DataPage(quint32 owner) : m_owner(owner) {}
    // Counts the 14-byte header, one two-byte offset for each row including the new one, the rows
    // already placed and the new row.
    bool fits(const QByteArray &row) const
    {
        return kDataHeader + 2 * (static_cast<int>(m_rows.size()) + 1) + m_used + row.size() <= kPageSize;
    }
    void add(const QByteArray &row)
    {
        m_rows.push_back(row);
        m_used += static_cast<int>(row.size());
    }
    bool empty() const { return m_rows.empty(); }
    int rows() const { return static_cast<int>(m_rows.size()); }
    QByteArray bytes() const
    {
        // Rows are placed from the end of the page downward, and their offsets are listed from
        // byte 14 up in the order the rows were added.
        QByteArray page(kPageSize, '\0');
        page[0] = 0x01;
        page[1] = 0x01;
        // Example: rows of 100 and 50 bytes land at 3996 and 3946, and the free space is 4096 - 14
        // - 4 - 150 = 3928.
        put16(page, 2, kPageSize - kDataHeader - 2 * static_cast<int>(m_rows.size()) - m_used);
        put32(page, 4, m_owner);
        put16(page, 12, static_cast<quint32>(m_rows.size()));
        int end = kPageSize;
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const int start = end - static_cast<int>(m_rows[i].size());
            std::memcpy(page.data() + start, m_rows[i].constData(), m_rows[i].size());
            put16(page, kDataHeader + 2 * static_cast<int>(i), start);
            end = start;
        }
        return page;
    }

private:
    quint32 m_owner;         // table definition page
    std::vector<QByteArray> m_rows;
    int m_used = 0;          // bytes of row data
};

// Builds a table definition: fixed header fields, one 25-byte descriptor per column from byte 63,
// then the column names, each as a two-byte length and UCS-2 text.
QByteArray definitionPage(const JetTable &table, bool system, quint32 rows, quint32 usageMap, quint32 freeMap)
{
    QByteArray p(kPageSize, '\0');
    p[0] = 0x02;
    p[1] = 0x01;
    const int columns = static_cast<int>(table.columns.size());
    int variable = 0;
    for (const JetColumn &c : table.columns)
        variable += isFixed(c.type) ? 0 : 1;
    put32(p, 16, rows);
    p[24] = 0x01;
    p[40] = system ? 0x53 : 0x4E;
    put16(p, 41, columns);
    put16(p, 43, variable);
    put16(p, 45, columns);
    put32(p, 47, 0); // logical indexes
    put32(p, 51, 0); // index entries
    put32(p, 55, usageMap);
    put32(p, 59, freeMap);
    int at = 63;
    // Fixed columns take offsets in column order within the fixed area, and variable columns are
    // numbered 0, 1, … in the same order: for Long, Text, Double that gives offsets 0 and 4 and
    // variable index 0.
    int fixedOffset = 0, varIndex = 0;
    for (int i = 0; i < columns; ++i) {
        const JetColumn &c = table.columns[i];
        p[at] = static_cast<char>(c.type);
        put16(p, at + 5, i);
        put16(p, at + 7, isFixed(c.type) ? 0 : varIndex);
        put16(p, at + 9, i);
        if (c.type == JetType::Decimal) {
            p[at + 11] = char(c.precision);
            p[at + 12] = char(c.scale);
        } else if (c.type == JetType::Text || c.type == JetType::Memo) {
            put16(p, at + 11, 0x0409); // general sort order
        }
        p[at + 15] = char(isFixed(c.type) ? 0x03 : 0x02);
        p[at + 16] = char(c.compressed ? 0x01 : 0x00);
        put16(p, at + 21, isFixed(c.type) ? fixedOffset : 0);
        put16(p, at + 23, isFixed(c.type) ? fixedSize(c.type) : (c.type == JetType::Text ? 510 : 0));
        if (isFixed(c.type))
            fixedOffset += fixedSize(c.type);
        else
            ++varIndex;
        at += 25;
    }
    for (const JetColumn &c : table.columns) {
        const QByteArray name = ucs2(c.name);
        put16(p, at, static_cast<quint32>(name.size()));
        std::memcpy(p.data() + at + 2, name.constData(), name.size());
        at += 2 + static_cast<int>(name.size());
    }
    put16(p, at, 0xFFFF); // no per-column usage maps
    at += 2;
    // Both lengths are only known once the names are written, so they are put last.
    put32(p, 8, at - 8);
    put16(p, 2, kPageSize - at - 8);
    return p;
}

// A usage map of type 0: its first page, then one bit per page from there.
QByteArray usageMap(const std::vector<quint32> &pages)
{
    QByteArray map;
    map.append('\0');
    // With pages 7, 8 and 9 the map is the type byte 0, the first page 7 and one bitmap byte 0x07.
    // Pages must be ascending, since the bitmap's size comes from the last one.
    const quint32 first = pages.empty() ? 0 : pages.front();
    append32(map, first);
    // An empty list still gets a single zero byte, so every map is at least six bytes.
    QByteArray bits(pages.empty() ? 1 : static_cast<int>((pages.back() - first) / 8 + 1), '\0');
    for (const quint32 p : pages)
        bits[(p - first) / 8] = char(bits[(p - first) / 8] | (1 << ((p - first) % 8)));
    return map + bits;
}

QByteArray headerPage(const JetOptions &options)
{
    QByteArray p(kPageSize, '\0');
    p[1] = 0x01;
    // At most 15 bytes of the signature are copied; a shorter one leaves the rest zero.
    std::memcpy(p.data() + 4, options.signature.constData(), std::min<qsizetype>(options.signature.size(), 15));
    p[0x14] = char(options.version);
    put16(p, 0x3C, 1252);
    put32(p, 0x3E, options.encrypt ? options.databaseKey : 0);
    // The password as UCS-2, masked with the whole days of the creation date.
    QByteArray password = ucs2(options.password).left(40);
    password.resize(40, '\0');
    // The cast keeps the whole days, so 39000.25 gives the mask 39000. Byte i of the password is
    // XORed with byte i % 4 of that mask, low byte first.
    const quint32 mask = static_cast<quint32>(static_cast<qint32>(options.created));
    for (int i = 0; i < 40; ++i)
        password[i] = char(password[i] ^ char((mask >> (8 * (i % 4))) & 0xFF));
    std::memcpy(p.data() + 0x42, password.constData(), 40);
    put16(p, 0x6E, 0x0409);
    quint64 bits;
    // The creation date's eight bytes, low word first.
    std::memcpy(&bits, &options.created, 8);
    put32(p, 0x72, static_cast<quint32>(bits));
    put32(p, 0x76, static_cast<quint32>(bits >> 32));
    const unsigned char key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    // The whole 128-byte stretch from 0x18 is enciphered with a fixed key, which covers the
    // version, database key, masked password and creation date put in above, so they must all be
    // in place before this call.
    rc4(key, 4, reinterpret_cast<unsigned char *>(p.data()) + 0x18, 128);
    return p;
}

// One row for the catalogue itself at page 2, and one per table with its definition page as its
// Id, all with parent 0 and Type 1.
JetTable catalogTable(const std::vector<Layout> &layouts)
{
    JetTable t;
    t.name = QStringLiteral("MSysObjects");
    t.columns = {{"Id", JetType::Long},        {"ParentId", JetType::Long}, {"Name", JetType::Text},
                 {"Type", JetType::Integer},   {"Flags", JetType::Long},    {"LvProp", JetType::LongBinary}};
    t.rows.push_back({kCatalogPage, 0, QStringLiteral("MSysObjects"), 1, qlonglong(0x80000002), QVariant()});
    for (const Layout &l : layouts)
        t.rows.push_back({l.definitionPage, 0, l.table->name, 1, 0, QVariant()});
    return t;
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool writeJetDatabase(const QString &path, const std::vector<JetTable> &tables, const JetOptions &options, QString *error)
{
    QFile file(path);
    // Truncating means a rerun over an existing file never leaves stale pages behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(error, file.errorString());
    Writer w(file, options);
    // Reserves pages 0 to 3 so that the tables' definition pages start at 4.
    for (quint32 i = 0; i <= kMapPage; ++i)
        w.allocate(); // header, global usage, catalogue definition, maps
    std::vector<Layout> layouts(tables.size());
    for (size_t i = 0; i < tables.size(); ++i) {
        layouts[i].table = &tables[i];
        // Definition pages are reserved before any data, so tables get pages 4, 5, … in the order
        // given, and the catalogue rows can refer to them.
        layouts[i].definitionPage = w.allocate();
        // The catalogue holds map rows 0 and 1, and table i holds rows 2i + 2 and 2i + 3, which
        // matches the order in which the map page receives its rows below.
        layouts[i].mapRow = 2 * static_cast<int>(i + 1);
    }
    const JetTable catalog = catalogTable(layouts);
    Layout catalogLayout;
    catalogLayout.table = &catalog;
    catalogLayout.definitionPage = kCatalogPage;
    catalogLayout.mapRow = 0;

    // Rows first (their long values go onto pages of their own as they come), then the data
    // pages of each table in one run, so a usage map of one page range covers them.
    const auto writeTable = [&](Layout &layout) {
        std::vector<QByteArray> rows;
        for (const QVariantList &values : layout.table->rows) {
            QByteArray row;
            // packRow has already set the error text when it fails.
            if (!packRow(w, *layout.table, values, row, error))
                return false;
            rows.push_back(row);
        }
        DataPage page(layout.definitionPage);
        const auto flush = [&] {
            const quint32 n = w.allocate();
            layout.dataPages.push_back(n);
            const bool ok = w.writePage(n, page.bytes());
            // Each flushed page takes the next page number. Since all long values were stored
            // first, nothing else is allocated in between.
            page = DataPage(layout.definitionPage);
            return ok;
        };
        for (const QByteArray &row : rows) {
            if (!page.fits(row) && !flush())
                return fail(error, file.errorString());
            page.add(row);
        }
        if (!page.empty() && !flush())
            return fail(error, file.errorString());
        return true;
    };
    // The catalogue first, as a database that grew from empty has it.
    if (!writeTable(catalogLayout))
        return false;
    for (Layout &l : layouts) {
        if (!writeTable(l))
            return false;
    }

    // The map page: a usage map and an (empty) free-space map for every table.
    DataPage maps(0);
    std::vector<const Layout *> all = {&catalogLayout};
    for (const Layout &l : layouts)
        all.push_back(&l);
    for (const Layout *l : all) {
        const QByteArray used = usageMap(l->dataPages);
        const QByteArray free = usageMap({});
        // Both maps are checked together, with two extra bytes for the second row's offset.
        if (!maps.fits(used + free + QByteArray(2, '\0')))
            return fail(error, QStringLiteral("too many data pages for one usage map page"));
        maps.add(used);
        maps.add(free);
    }
    for (const Layout *l : all) {
        // A map is addressed as page << 8 | row; the free-space map sits in the next row.
        const quint32 usage = (quint32(kMapPage) << 8) | quint32(l->mapRow);
        const bool system = l == &catalogLayout;
        // The row count given is the table's row list, so the catalogue counts itself and every
        // table.
        if (!w.writePage(l->definitionPage, definitionPage(*l->table, system, static_cast<quint32>(l->table->rows.size()),
                                                           usage, usage + 1)))
            return fail(error, file.errorString());
    }
    QByteArray global(kPageSize, '\0');
    global[0] = 0x05;
    global[1] = 0x01;
    // The header is written last, after all the pages its fields depend on.
    if (!w.writePage(kMapPage, maps.bytes()) || !w.writePage(1, global) || !w.writePage(0, headerPage(options)))
        return fail(error, file.errorString());
    file.close();
    // Closing flushes buffered writes, so an error can first show up here.
    return file.error() == QFile::NoError || fail(error, file.errorString());
}

// Columns with no rows; writeJetBook fills them. A third field of true marks the text as
// compressed.
JetTable jetPagesTable()
{
    JetTable t;
    t.name = QStringLiteral("书页");
    t.columns = {{"书页号", JetType::Text, true}, {"顺序", JetType::Long},      {"书页图", JetType::LongBinary},
                 {"单元音频号", JetType::Text, true}, {"音频", JetType::LongBinary}, {"起始页数", JetType::Integer},
                 {"结束页数", JetType::Integer},  {"坐标左", JetType::Long},   {"坐标上", JetType::Long},
                 {"坐标宽", JetType::Long},       {"坐标高", JetType::Long}};
    return t;
}

JetTable jetItemsTable()
{
    JetTable t;
    t.name = QStringLiteral("书页项目");
    t.columns = {{"ID", JetType::Long},          {"书页号", JetType::Text, true},   {"顺序", JetType::Double},
                 {"坐标左", JetType::Long},      {"坐标上", JetType::Long},         {"坐标宽", JetType::Long},
                 {"坐标高", JetType::Long},      {"音频起点", JetType::Single},     {"音频终点", JetType::Single},
                 {"英文", JetType::Memo, true},  {"中文描述", JetType::Memo, true}, {"点击执行", JetType::Text, true},
                 {"跳转页数", JetType::Integer}, {"关联序号", JetType::Long},       {"项目类别", JetType::Text, true},
                 {"所属单元", JetType::Text, true}, {"所属课文", JetType::Text, true}, {"听力考核", JetType::Text, true}};
    return t;
}

JetTable jetUnitAudioTable()
{
    JetTable t;
    t.name = QStringLiteral("单元音频");
    t.columns = {{"单元音频号", JetType::Text, true}, {"单元音频", JetType::LongBinary}};
    return t;
}

JetTable jetCorrectionsTable()
{
    JetTable t;
    t.name = QStringLiteral("书页项目");
    t.columns = {{"ID", JetType::Long},           {"书页号", JetType::Text, true},  {"原英文", JetType::Memo, true},
                 {"原中文描述", JetType::Memo, true}, {"英文", JetType::Memo, true}, {"中文描述", JetType::Memo, true},
                 {"坐标左", JetType::Long},       {"坐标上", JetType::Long},        {"坐标宽", JetType::Long},
                 {"坐标高", JetType::Long},       {"音频起点", JetType::Single},    {"音频终点", JetType::Single}};
    return t;
}

bool writeJetBook(const QString &path, const std::vector<PageRow> &pages, const std::vector<ItemRow> &items,
                  const std::vector<AudioRow> &audio, const JetOptions &options)
{
    JetTable p = jetPagesTable(), i = jetItemsTable(), a = jetUnitAudioTable();
    // The values are positional and follow the column order of jetPagesTable.
    for (const PageRow &r : pages)
        p.rows.push_back({r.key, r.order, r.picture, r.unitAudioKey, r.ownAudio, r.firstPage, r.lastPage, r.left, r.top,
                          r.right, r.bottom});
    for (const ItemRow &r : items)
        i.rows.push_back({r.id, r.page, r.order, r.left, r.top, r.width, r.height, r.start, r.end, r.english, r.chinese,
                          r.action, r.jumpTo, r.group, r.category, r.unit, r.lesson, r.listening});
    for (const AudioRow &r : audio)
        a.rows.push_back({r.key, r.bytes});
    // The tables get definition pages 4, 5 and 6 in this order.
    return writeJetDatabase(path, {p, i, a}, options);
}

bool writeJetCorrections(const QString &path, const std::vector<CorrectionRow> &rows, const JetOptions &options)
{
    JetTable t = jetCorrectionsTable();
    for (const CorrectionRow &r : rows)
        t.rows.push_back({r.id, r.page, QVariant(), QVariant(), r.english, r.chinese, r.left, r.top, r.width, r.height,
                          r.start, r.end});
    return writeJetDatabase(path, {t}, options);
}

JetOptions jetBookOptions(bool encrypt)
{
    JetOptions o;
    o.encrypt = encrypt;
    o.password = QString::fromLatin1(passwords::kContentDatabase);
    return o;
}

JetOptions jetCorrectionOptions()
{
    JetOptions o;
    o.password = QString::fromLatin1(passwords::kCorrections);
    // Only the whole part, 39000, enters the password mask in headerPage.
    o.created = 39000.25;
    return o;
}

QByteArray oleWrapped(const QByteArray &file, const QByteArray &className, const QByteArray &fileName)
{
    // A four-byte length that counts the terminating zero, then the text and that zero.
    const auto withLength = [](const QByteArray &text) {
        QByteArray out;
        append32(out, static_cast<quint32>(text.size() + 1));
        return out + text + '\0';
    };
    // Access's header: signature, its length, object type, the lengths and places of the
    // object's name and class, then both names.
    const QByteArray name = "Object", klass = className;
    // The fixed part of this header is 20 bytes, so the object name starts at 20 and the class
    // name right after the name's zero.
    QByteArray header;
    append16(header, 0x1C15);
    append16(header, 0); // length, set below
    append32(header, 2);
    append16(header, static_cast<quint32>(name.size() + 1));
    append16(header, static_cast<quint32>(klass.size() + 1));
    append16(header, 20);
    append16(header, static_cast<quint32>(20 + name.size() + 1));
    append32(header, 0xFFFFFFFFu);
    header += name + '\0' + klass + '\0';
    // The header's length goes in once the names are appended. With "Package" it is 20 + 7 + 8 =
    // 35.
    put16(header, 2, static_cast<quint32>(header.size()));
    QByteArray native;
    if (className == "Package") {
        append16(native, 2);
        native += fileName + '\0' + "C:\\books\\" + fileName + '\0';
        append16(native, 0);
        append16(native, 3);
        native += withLength("C:\\TEMP\\" + fileName);
        append32(native, static_cast<quint32>(file.size()));
        native += file;
        append16(native, 0); // trailing words of a package
    } else {
        native = file;
    }
    QByteArray stream;
    append32(stream, 0x0501);
    append32(stream, 2); // embedded
    stream += withLength(className);
    append32(stream, 0); // topic
    append32(stream, 0); // item
    append32(stream, static_cast<quint32>(native.size()));
    stream += native;
    append32(stream, 0x0501); // the presentation that follows in real files
    return header + stream;
}

namespace {

// 120 seconds at most. A timeout, a crash, a nonzero exit or a program that cannot start all give
// an empty string.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QStringList mdbToolsTables(const QString &path)
{
    // One table name per line. Empty lines are dropped, so a failed run gives an empty list.
    return runTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), path}).split('\n', Qt::SkipEmptyParts);
}

QString mdbToolsExport(const QString &path, const QString &table)
{
    // Binary columns come out as hex; the result is empty when the tool fails.
    return runTool(QStringLiteral("mdb-export"), {QStringLiteral("-b"), QStringLiteral("hex"), path, table});
}

} // namespace korvana::test
