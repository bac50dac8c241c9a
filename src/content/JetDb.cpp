/*
 * Reads Access Jet 4.0 databases into RecordSets through the mdbtools library, and tells database
 * kinds apart by a file's first bytes. JetDb::open runs JetFileCheck over the file before mdbtools
 * touches it, then opens it and loads the catalogue. The Handle owns the library's handle and
 * closes it when the JetDb closes or is destroyed. readTable finds the table, checks its page map
 * and required fields, then locates each row itself on the page buffer and decodes every value by
 * field type. A damaged row, a short value or a row count that does not match stops the read with
 * a message in m_error.
 */
#include "content/JetDb.h"

#include "content/JetFileCheck.h"
#include "content/JetLayout.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <mdbtools.h>
}

namespace korvana {

using namespace jet;

namespace {

// A text as a row stores it: compressed Unicode (0xFF 0xFE, then single bytes, a zero byte
// switching to and from two-byte runs) or two bytes per character.
QString decodeText(const unsigned char *p, int length)
{
    // Example of the compressed form: FF FE 41 00 followed by a byte pair gives 'A' from the
    // narrow run. The zero then switches to two-byte mode, and get16 turns the pair into one
    // character.
    QString out;
    if (length >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        bool narrow = true;
        for (int i = 2; i < length;) {
            if (p[i] == 0) {
                narrow = !narrow;
                ++i;
            } else if (narrow) {
                out.append(QChar(p[i++]));
            } else if (i + 1 < length) {
                out.append(QChar(static_cast<char16_t>(get16(p + i))));
                i += 2;
            } else {
                // An odd trailing byte inside a two-byte run is dropped.
                break;
            }
        }
        return out;
    }
    out.reserve(length / 2);
    // In the uncompressed form, an odd final byte is ignored.
    for (int i = 0; i + 1 < length; i += 2)
        out.append(QChar(static_cast<char16_t>(get16(p + i))));
    return out;
}

// A decimal's 17 bytes: sign, then the unscaled magnitude as four 32-bit words, most
// significant first. Whole values that fit come back as qlonglong, others as double.
QVariant decodeDecimal(const unsigned char *p, int scale)
{
    const bool negative = p[0] & 0x80;
    long double magnitude = 0;
    // wide records a non-zero word among the top two. That means the magnitude needs more than 64
    // bits and cannot come back as an integer.
    bool wide = false;
    quint64 low = 0;
    for (int w = 0; w < 4; ++w) {
        const quint32 word = get32(p + 1 + 4 * w);
        // magnitude gathers all 128 bits in a long double, which may round off low digits. low
        // keeps the lower two words exactly.
        magnitude = magnitude * 4294967296.0L + word;
        if (w < 2 && word != 0)
            wide = true;
        if (w >= 2)
            low = (low << 32) | word;
    }
    // Example: scale 0 with words 0, 0, 0, 5 gives qlonglong 5, or -5 when the sign bit is set.
    // The same words with scale 2 give the double 0.05.
    if (scale == 0 && !wide && low <= static_cast<quint64>(std::numeric_limits<qlonglong>::max()))
        return negative ? -static_cast<qlonglong>(low) : static_cast<qlonglong>(low);
    const long double value = magnitude / std::pow(10.0L, scale);
    return static_cast<double>(negative ? -value : value);
}

// The kind of a field type; nothing for a type the book model never uses (dates, GUIDs ...).
std::optional<JetFieldKind> kindOf(int type)
{
    // MDB_BOOL counts as a number because readTable turns it into 0 or -1. MDB_DATETIME has no
    // kind here, so a required field of that type fails the kind check even though readTable
    // decodes it.
    switch (type) {
    case MDB_TEXT:
    case MDB_MEMO: return JetFieldKind::Text;
    case MDB_OLE:
    case MDB_BINARY: return JetFieldKind::Binary;
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
    case MDB_MONEY: return JetFieldKind::Number;
    default: return std::nullopt;
    }
}

QString kindName(JetFieldKind kind)
{
    switch (kind) {
    case JetFieldKind::Text: return QStringLiteral("text");
    case JetFieldKind::Number: return QStringLiteral("number");
    case JetFieldKind::Binary: return QStringLiteral("long binary");
    }
    return {};
}

struct TableCloser
{
    void operator()(MdbTableDef *t) const { mdb_free_tabledef(t); }
};

} // namespace

DatabaseKind databaseKindOf(const QByteArray &first)
{
    // Fewer than 0x15 bytes cannot hold the version byte at 0x14. An empty file is Unknown, and
    // any other short file is reported as SqlCipher.
    if (first.size() < 0x15)
        return first.isEmpty() ? DatabaseKind::Unknown : DatabaseKind::SqlCipher;
    // The signature text is the 15 bytes from offset 4, and it counts only after a zero first
    // byte.
    const QByteArray signature = first.mid(4, 15);
    if (first[0] == 0 && signature == "Standard ACE DB")
        return DatabaseKind::Ace;
    if (first[0] == 0 && signature == "Standard Jet DB") {
        switch (static_cast<unsigned char>(first[0x14])) {
        case 0: return DatabaseKind::Jet3;
        case 1: return DatabaseKind::Jet4;
        // A Jet signature whose version byte is above 1 is reported as Ace.
        default: return DatabaseKind::Ace;
        }
    }
    // Anything without an Access signature is reported as SqlCipher. No SQLCipher header is
    // checked.
    return DatabaseKind::SqlCipher;
}

DatabaseKind databaseKind(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened is Unknown, like an empty one. Only the first 0x20 bytes are
    // read.
    if (!f.open(QIODevice::ReadOnly))
        return DatabaseKind::Unknown;
    return databaseKindOf(f.read(0x20));
}

QString describeKind(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Unknown: return QStringLiteral("an empty or unreadable file");
    case DatabaseKind::SqlCipher: return QStringLiteral("an SQLCipher database");
    case DatabaseKind::Jet3: return QStringLiteral("a Jet 3.0 (Access 97) database");
    case DatabaseKind::Jet4: return QStringLiteral("a Jet 4.0 (Access 2000) database");
    case DatabaseKind::Ace: return QStringLiteral("an Access 2007 or later (.accdb) database");
    }
    return {};
}

// Wraps the mdbtools handle so that resetting or destroying m_handle calls mdb_close exactly when
// a handle was opened.
struct JetDb::Handle
{
    MdbHandle *mdb = nullptr; // the library's open file
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

// The constructor and destructor are defined here, where Handle is a complete type, so the smart
// pointer can destroy it.
JetDb::JetDb() = default;

JetDb::~JetDb() = default;

bool JetDb::isOpen() const
{
    return m_handle && m_handle->mdb;
}

void JetDb::close()
{
    m_handle.reset();
}

bool JetDb::open(const QString &path, const QString &password)
{
    // Any earlier file is closed and its error cleared first, so a failed open leaves the object
    // closed.
    close();
    m_error.clear();
    // The file's own checks first: mdbtools checks neither the password nor the maps it walks.
    JetFileCheck file;
    if (!file.check(path, password)) {
        m_error = file.error();
        return false;
    }
    // The checked file size later caps the reservations readTable makes from counts stored in the
    // file.
    m_fileSize = file.size();
    m_encrypted = file.encrypted();
    auto handle = std::make_unique<Handle>();
    handle->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    // On these early returns the local handle's destructor closes whatever mdb_open returned, and
    // m_handle stays empty.
    if (!handle->mdb || handle->mdb->f->jet_version != MDB_VER_JET4) {
        m_error = QStringLiteral("the Jet database cannot be opened");
        return false;
    }
    if (!mdb_read_catalog(handle->mdb, MDB_TABLE)) {
        m_error = QStringLiteral("the Jet database has no readable catalogue");
        return false;
    }
    // Only a file that opened with a readable catalogue is kept.
    m_handle = std::move(handle);
    return true;
}

QStringList JetDb::tables()
{
    QStringList names;
    if (!isOpen())
        return names;
    MdbHandle *mdb = m_handle->mdb;
    // Only user tables are listed, in catalogue order, with names read as UTF-8.
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (mdb_is_user_table(entry))
            names << QString::fromUtf8(entry->object_name);
    }
    return names;
}

std::optional<RecordSet> JetDb::readTable(const QString &tableName,
                                          const std::vector<std::pair<QString, JetFieldKind>> &required,
                                          const QStringList &singleFields)
{
    m_error.clear();
    if (!isOpen()) {
        m_error = QStringLiteral("the Jet database is not open");
        return std::nullopt;
    }
    MdbHandle *mdb = m_handle->mdb;
    MdbCatalogEntry *entry = nullptr;
    // Every catalogue entry is scanned, and the last case-insensitive match wins.
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (mdb_is_user_table(e) && QString::fromUtf8(e->object_name).compare(tableName, Qt::CaseInsensitive) == 0)
            entry = e;
    }
    if (!entry) {
        m_error = QStringLiteral("the table %1 is missing").arg(tableName);
        return std::nullopt;
    }
    std::unique_ptr<MdbTableDef, TableCloser> table(mdb_read_table(entry));
    // The usage map is checked before mdb_read_columns or any row fetch can walk it.
    if (table && !usageMapWalkable(table->usage_map, table->map_sz)) {
        m_error = QStringLiteral("the page map of table %1 is damaged").arg(tableName);
        return std::nullopt;
    }
    if (!table || !mdb_read_columns(table.get())) {
        m_error = QStringLiteral("the definition of table %1 cannot be read").arg(tableName);
        return std::nullopt;
    }
    const int columns = static_cast<int>(table->num_cols);
    QStringList names;
    std::vector<MdbColumn *> cols;
    for (int i = 0; i < columns; ++i) {
        auto *c = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        cols.push_back(c);
        names << QString::fromUtf8(c->name);
    }
    // Example: a required {"ID", Number} against a column "id" of type MDB_LONGINT passes. A TEXT
    // column named "ID" fails with "is not number".
    for (const auto &[field, kind] : required) {
        int at = -1;
        for (int i = 0; i < columns && at < 0; ++i)
            at = names[i].compare(field, Qt::CaseInsensitive) == 0 ? i : -1;
        if (at < 0) {
            m_error = QStringLiteral("the field %1.%2 is missing").arg(tableName, field);
            return std::nullopt;
        }
        if (kindOf(cols[at]->col_type) != std::optional<JetFieldKind>(kind)) {
            m_error = QStringLiteral("the field %1.%2 is not %3").arg(tableName, field, kindName(kind));
            return std::nullopt;
        }
    }
    std::vector<bool> single(columns);
    for (int i = 0; i < columns; ++i)
        single[i] = singleFields.contains(names[i], Qt::CaseInsensitive);

    std::vector<QVariantList> rows;
    // The row count is the file's word: reserved only as far as the file could hold rows.
    rows.reserve(std::min<size_t>(table->num_rows, static_cast<size_t>(m_fileSize / 16)));
    std::vector<MdbField> fields(columns + 1);
    // This two-page buffer receives the chunks of each memo or OLE value as mdbtools reads them.
    std::vector<unsigned char> chunk(kPageSize * 2);
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        // The row just read is the one before the cursor on the page in the buffer.
        const unsigned char *page = mdb->pg_buf;
        const int index = static_cast<int>(table->cur_row) - 1;
        const int count = static_cast<int>(get16(page + kRowCountOffset));
        if (index < 0 || index >= count) {
            m_error = QStringLiteral("a row of %1 cannot be found on its page").arg(tableName);
            return std::nullopt;
        }
        // Slots of 16-bit offsets follow the row count. A row ends where the previous slot's row
        // starts, and row 0 ends at the page end. Example: slots 4000 and 3900 give row 0 from
        // 4000 to kPageSize and row 1 from 3900 to 4000.
        const quint32 raw = get16(page + kRowCountOffset + 2 + 2 * index);
        const int start = static_cast<int>(raw & kRowOffsetMask);
        const int end = index == 0 ? kPageSize : static_cast<int>(get16(page + kRowCountOffset + 2 * index) & kRowOffsetMask);
        // A deleted or overflow flag, an empty or inverted span, or a span past the page end stops
        // the whole read instead of skipping the row.
        if ((raw & (kDeletedRow | kOverflowRow)) || start >= end || end > kPageSize) {
            m_error = QStringLiteral("a row of %1 is damaged").arg(tableName);
            return std::nullopt;
        }
        // mdb_crack_row must report exactly one field per column, or the row is treated as
        // unreadable.
        if (mdb_crack_row(table.get(), start, static_cast<size_t>(end - start), fields.data()) != columns) {
            m_error = QStringLiteral("a row of %1 cannot be read").arg(tableName);
            return std::nullopt;
        }
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i) {
            MdbColumn *c = cols[i];
            const MdbField &f = fields[i];
            const auto *v = static_cast<const unsigned char *>(f.value);
            // A boolean has no value bytes and is carried by the null flag. Null becomes 0 and set
            // becomes -1.
            if (c->col_type == MDB_BOOL) {
                row << QVariant(static_cast<qlonglong>(f.is_null ? 0 : -1));
                continue;
            }
            // Other nulls become an invalid QVariant, which callers such as replaceJetFile and
            // playableItems treat as null.
            if (f.is_null) {
                row << QVariant();
                continue;
            }
            const int size = f.siz;
            // Sets the message and returns true when the value has no bytes or fewer than the type
            // needs.
            const auto wrongSize = [&](int expected) {
                if (size >= expected && v)
                    return false;
                m_error = QStringLiteral("a value of %1.%2 is cut short").arg(tableName, names[i]);
                return true;
            };
            switch (c->col_type) {
            case MDB_BYTE:
                if (wrongSize(1))
                    return std::nullopt;
                row << QVariant(static_cast<qlonglong>(v[0]));
                break;
            case MDB_INT:
                if (wrongSize(2))
                    return std::nullopt;
                row << QVariant(static_cast<qlonglong>(static_cast<qint16>(get16(v))));
                break;
            case MDB_LONGINT:
                if (wrongSize(4))
                    return std::nullopt;
                row << QVariant(static_cast<qlonglong>(static_cast<qint32>(get32(v))));
                break;
            case MDB_FLOAT: {
                if (wrongSize(4))
                    return std::nullopt;
                const quint32 bits = get32(v);
                float value;
                std::memcpy(&value, &bits, 4);
                // Fields listed as single keep a float QVariant. All others are widened to double.
                row << (single[i] ? QVariant(value) : QVariant(static_cast<double>(value)));
                break;
            }
            case MDB_DOUBLE: {
                if (wrongSize(8))
                    return std::nullopt;
                const quint64 bits = get32(v) | (static_cast<quint64>(get32(v + 4)) << 32);
                double value;
                std::memcpy(&value, &bits, 8);
                // A double in a field listed as single is narrowed to float, so every listed field
                // comes back as the same type.
                row << (single[i] ? QVariant(static_cast<float>(value)) : QVariant(value));
                break;
            }
            case MDB_MONEY: {
                if (wrongSize(8))
                    return std::nullopt;
                const qint64 units = static_cast<qint64>(get32(v) | (static_cast<quint64>(get32(v + 4)) << 32));
                // Money is a signed count of ten-thousandths: 123456 becomes 12.3456.
                row << QVariant(static_cast<double>(units) / 10000.0);
                break;
            }
            case MDB_NUMERIC:
                if (wrongSize(17))
                    return std::nullopt;
                // The library keeps the scale (the byte after the precision) in col_prec.
                row << decodeDecimal(v, c->col_prec);
                break;
            case MDB_TEXT:
                // An empty text field becomes an empty string, not null.
                row << QVariant(size > 0 && v ? decodeText(v, size) : QString(QLatin1String("")));
                break;
            case MDB_BINARY:
                row << QVariant(QByteArray(reinterpret_cast<const char *>(v), size));
                break;
            case MDB_MEMO:
            case MDB_OLE: {
                if (wrongSize(kLongValueHeader))
                    return std::nullopt;
                // The long value, page by page, through the library; the buffer is lent to
                // the column only for this read.
                unsigned char header[kLongValueHeader];
                std::memcpy(header, v, kLongValueHeader);
                // The top two bits of the header word are masked off, and the remaining 30 bits
                // are the value's length.
                const quint32 length = get32(header) & 0x3FFFFFFF;
                QByteArray bytes;
                // The reservation is capped at the file size, since the length comes from the
                // file.
                bytes.reserve(static_cast<qsizetype>(std::min<qint64>(length, m_fileSize)));
                c->bind_ptr = chunk.data();
                c->cur_value_start = f.start;
                c->cur_value_len = size;
                size_t got = mdb_ole_read(mdb, c, header, chunk.size());
                // Chunks are appended until the library returns nothing or another chunk would
                // pass the declared length. The value is accepted only when it ends at exactly
                // that length.
                while (got > 0 && static_cast<quint32>(bytes.size()) + got <= length) {
                    bytes.append(reinterpret_cast<const char *>(chunk.data()), static_cast<qsizetype>(got));
                    got = mdb_ole_read_next(mdb, c, header);
                }
                // The column's pointer to the local buffer is cleared before the buffer can go out
                // of scope.
                c->bind_ptr = nullptr;
                if (static_cast<quint32>(bytes.size()) != length) {
                    m_error = QStringLiteral("a long value of %1.%2 is damaged (%3 of %4 bytes)")
                                  .arg(tableName, names[i])
                                  .arg(bytes.size())
                                  .arg(length);
                    return std::nullopt;
                }
                // Memo bytes are decoded as row text. OLE bytes have Access's wrapper removed
                // where it is recognised.
                if (c->col_type == MDB_MEMO)
                    row << QVariant(decodeText(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                               static_cast<int>(bytes.size())));
                else
                    row << QVariant(unwrapOleObject(bytes));
                break;
            }
            case MDB_DATETIME: {
                // Days since 1899-12-30, as the double it is stored as.
                if (wrongSize(8))
                    return std::nullopt;
                const quint64 bits = get32(v) | (static_cast<quint64>(get32(v + 4)) << 32);
                double value;
                std::memcpy(&value, &bits, 8);
                row << QVariant(value);
                break;
            }
            default:
                // A field the book model has no use for: its bytes as they are.
                row << QVariant(QByteArray(reinterpret_cast<const char *>(v), v ? size : 0));
                break;
            }
        }
        rows.push_back(std::move(row));
    }
    // Rows that mdb_fetch_row never returned show up here as a count below the table's stored
    // num_rows.
    if (rows.size() != table->num_rows) {
        m_error = QStringLiteral("the table %1 is damaged: it holds %2 rows, %3 could be read")
                      .arg(tableName)
                      .arg(table->num_rows)
                      .arg(rows.size());
        return std::nullopt;
    }
    return RecordSet(names, std::move(rows));
}

QByteArray unwrapOleObject(const QByteArray &field)
{
    // Access's wrapper: signature 0x1C15, its own length, then an OLE 1.0 object stream.
    const auto *p = reinterpret_cast<const unsigned char *>(field.constData());
    const qsizetype n = field.size();
    // A field without the wrapper signature comes back unchanged.
    if (n < 4 || get16(p) != 0x1C15)
        return field;
    // The word after the signature is the wrapper's header length, so the object stream starts
    // there.
    qsizetype at = get16(p + 2);
    // need checks that the given number of bytes remains from the current offset.
    const auto need = [&](qsizetype bytes) { return at >= 0 && at + bytes <= n; };
    const auto lengthPrefixed = [&](QByteArray *out) {
        if (!need(4))
            return false;
        const quint32 len = get32(p + at);
        at += 4;
        if (!need(len))
            return false;
        if (out)
            *out = QByteArray(reinterpret_cast<const char *>(p + at), len);
        at += len;
        return true;
    };
    // The second header word must be 2, or the field is returned whole.
    if (!need(8) || (get32(p + at + 4) != 2))
        return field; // not an embedded object
    at += 8;
    QByteArray className;
    // The class name is kept, and the next two length-prefixed strings are skipped. On any overrun
    // the field comes back whole.
    if (!lengthPrefixed(&className) || !lengthPrefixed(nullptr) || !lengthPrefixed(nullptr))
        return field;
    QByteArray native;
    if (!lengthPrefixed(&native))
        return field;
    // Objects of any other class yield their native data as it is.
    if (!className.startsWith("Package"))
        return native;
    // A package: 2, label, source path, two reserved words, the temporary path, the file.
    const auto *q = reinterpret_cast<const unsigned char *>(native.constData());
    const qsizetype m = native.size();
    qsizetype k = 2;
    // Steps past one zero-terminated string and returns false when no terminator is found before
    // the end.
    const auto skipString = [&] {
        while (k < m && q[k] != 0)
            ++k;
        ++k;
        return k <= m;
    };
    if (m < 2 || !skipString() || !skipString())
        return native;
    // This skips the two reserved 16-bit words.
    k += 4;
    if (k + 4 > m)
        return native;
    k += 4 + get32(q + k); // the temporary path, length-prefixed
    if (k + 4 > m)
        return native;
    const quint32 size = get32(q + k);
    k += 4;
    if (k + size > m)
        return native;
    // What remains after the size word is the packaged file's own bytes.
    return native.mid(k, size);
}

} // namespace korvana
