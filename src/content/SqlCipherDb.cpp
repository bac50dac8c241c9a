#include "content/SqlCipherDb.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>

#include <cmath>

namespace korvana {

namespace {

// Finalises a statement when it goes out of scope.
struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    // sqlite3_finalize accepts a null statement, so a failed prepare leaves nothing to clean up.
    ~Statement() { sqlite3_finalize(stmt); }
};

QString quotedSqlText(const QByteArray &text)
{
    QByteArray q = text;
    // Apostrophes are doubled so the key stays one SQL string literal.
    q.replace('\'', "''");
    return QStringLiteral("'") + QString::fromUtf8(q) + QStringLiteral("'");
}

bool bind(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    // Parameter indices are 1-based; an invalid QVariant binds SQL NULL, and a bool binds as 0 or
    // 1.
    if (!v.isValid())
        return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return sqlite3_bind_int64(stmt, index, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, v.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since b is destroyed when this returns.
        return sqlite3_bind_blob64(stmt, index, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                   SQLITE_TRANSIENT)
               == SQLITE_OK;
    }
    default: {
        // Every other type, QString included, binds as its UTF-8 text.
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text64(stmt, index, t.constData(), static_cast<sqlite3_uint64>(t.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8)
               == SQLITE_OK;
    }
    }
}

// The value of one result column as the record sets hold it; fields read as single
// precision become float.
QVariant columnValue(sqlite3_stmt *stmt, int c, bool single)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        // A single-precision field holds a float even when the stored value is an integer.
        if (single)
            return static_cast<float>(sqlite3_column_int64(stmt, c));
        return static_cast<qlonglong>(sqlite3_column_int64(stmt, c));
    case SQLITE_FLOAT:
        if (single)
            return static_cast<float>(sqlite3_column_double(stmt, c));
        return sqlite3_column_double(stmt, c);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                 sqlite3_column_bytes(stmt, c));
    case SQLITE_BLOB: {
        const int n = sqlite3_column_bytes(stmt, c);
        const void *p = sqlite3_column_blob(stmt, c);
        // A zero-length blob becomes an empty, non-null QByteArray, so it stays distinct from a
        // NULL column.
        return n > 0 ? QByteArray(static_cast<const char *>(p), n) : QByteArray("");
    }
    default:
        return QVariant();
    }
}

QString quotedName(const QString &name)
{
    QString q = name;
    // my"t becomes "my""t", so a name cannot end the quoted identifier early.
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Closes an incremental blob handle when it goes out of scope.
struct BlobHandle
{
    sqlite3_blob *blob = nullptr;
    ~BlobHandle() { sqlite3_blob_close(blob); }
};

} // namespace

SqlCipherDb::~SqlCipherDb()
{
    close();
}

bool SqlCipherDb::fail(const QString &what)
{
    // Without a connection only the given text is kept, and m_errorCode keeps its previous value.
    m_error = what;
    if (m_db) {
        m_error += QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db));
        m_errorCode = sqlite3_errcode(m_db);
    }
    return false;
}

bool SqlCipherDb::open(const QString &path, const QByteArray &password, Mode mode, const QByteArray &vfs)
{
    close();
    m_path = path;
    m_error.clear();
    m_errorCode = 0;
    // A missing file gets its own message; no connection exists yet, so no SQLite text is added.
    if (mode == Mode::ReadOnly && !QFile::exists(path))
        return fail(QStringLiteral("no such file"));
    int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (mode == Mode::Create)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray name = QFile::encodeName(path);
    // SQLite usually returns a handle even when opening fails, so fail reads its message before
    // close releases it.
    if (sqlite3_open_v2(name.constData(), &m_db, flags, vfs.isEmpty() ? nullptr : vfs.constData()) != SQLITE_OK) {
        fail(QStringLiteral("open"));
        close();
        return false;
    }
    // The key goes first; the first read then shows whether it fits the file.
    if (!exec(QStringLiteral("PRAGMA key = ") + quotedSqlText(password))
        || !exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        // The message of the failed step is what open reports after closing.
        const QString why = m_error;
        close();
        m_error = why;
        return false;
    }
    return true;
}

void SqlCipherDb::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool SqlCipherDb::exec(const QString &sql)
{
    if (!m_db)
        return fail(QStringLiteral("not open"));
    char *message = nullptr;
    // sqlite3_exec runs every statement in the text; its message is allocated by SQLite and freed
    // with sqlite3_free, which accepts null.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        m_error = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        m_errorCode = rc;
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool SqlCipherDb::execute(const QString &sql, const QVariantList &params)
{
    if (!m_db)
        return fail(QStringLiteral("not open"));
    Statement st;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st.stmt, nullptr) != SQLITE_OK)
        return fail(sql);
    for (int i = 0; i < params.size(); ++i) {
        if (!bind(st.stmt, i + 1, params.at(i)))
            return fail(sql);
    }
    // Steps once: a statement that yields rows runs only to its first row, which is discarded.
    const int rc = sqlite3_step(st.stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        return fail(sql);
    return true;
}

std::optional<RecordSet> SqlCipherDb::query(const QString &sql, const QStringList &singleFields)
{
    return select(sql, {}, singleFields);
}

std::optional<RecordSet> SqlCipherDb::select(const QString &sql, const QVariantList &params,
                                             const QStringList &singleFields)
{
    if (!m_db) {
        fail(QStringLiteral("not open"));
        return std::nullopt;
    }
    Statement st;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st.stmt, nullptr) != SQLITE_OK) {
        fail(sql);
        return std::nullopt;
    }
    for (int i = 0; i < params.size(); ++i) {
        if (!bind(st.stmt, i + 1, params.at(i))) {
            fail(sql);
            return std::nullopt;
        }
    }
    // Field names are the result column names, so aliases in the SQL decide them; singleFields
    // matches them case-insensitively.
    const int columns = sqlite3_column_count(st.stmt);
    QStringList fields;
    std::vector<bool> single;
    for (int c = 0; c < columns; ++c) {
        fields << QString::fromUtf8(sqlite3_column_name(st.stmt, c));
        single.push_back(singleFields.contains(fields.last(), Qt::CaseInsensitive));
    }
    std::vector<QVariantList> rows;
    for (;;) {
        const int rc = sqlite3_step(st.stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            fail(sql);
            return std::nullopt;
        }
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(columnValue(st.stmt, c, single[static_cast<size_t>(c)]));
        rows.push_back(std::move(row));
    }
    return RecordSet(std::move(fields), std::move(rows));
}

std::optional<RecordSet> SqlCipherDb::readTable(const QString &table, const QString &clauses,
                                                const QStringList &singleFields)
{
    if (!m_db) {
        fail(QStringLiteral("not open"));
        return std::nullopt;
    }
    // The table's columns and their declared types, in table order (what "select *" gives).
    struct Column
    {
        QString name;  // field name
        bool blob;     // declared BLOB: streamed through a blob handle
        int first = 0; // first result column holding it
    };
    std::vector<Column> columns;
    {
        Statement info;
        // table_info gives one row per column, with the name in column 1 and the declared type in
        // column 2.
        const QString sql = QStringLiteral("PRAGMA table_info(") + quotedName(table) + QLatin1Char(')');
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &info.stmt, nullptr) != SQLITE_OK) {
            fail(sql);
            return std::nullopt;
        }
        while (sqlite3_step(info.stmt) == SQLITE_ROW) {
            const QString type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.stmt, 2)));
            columns.push_back({QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.stmt, 1))),
                               type.contains(QLatin1String("BLOB"), Qt::CaseInsensitive)});
        }
    }
    // A missing table yields no table_info rows rather than an error, so it is caught here;
    // m_errorCode is left unchanged.
    if (columns.empty()) {
        m_error = QStringLiteral("no such table: ") + table;
        return std::nullopt;
    }

    // A large value read through sqlite3_column_blob is first assembled from its overflow
    // pages in a buffer of SQLite's and then copied into the record set. For declared BLOB
    // columns the query asks only for the type and length (which SQLite answers from the
    // record header without reading the value), and a blob handle reads the value from its
    // pages straight into the record set's array: one copy of each picture and track.
    QStringList selected{QStringLiteral("rowid")};
    for (Column &col : columns) {
        // Result column 0 is the rowid. For columns a, b (BLOB) and c the select is rowid, "a",
        // typeof("b"), CASE, "c", so first is 1 for a, 2 for b and 4 for c.
        col.first = static_cast<int>(selected.size());
        const QString q = quotedName(col.name);
        if (col.blob)
            selected << QStringLiteral("typeof(%1)").arg(q)
                     << QStringLiteral("CASE WHEN typeof(%1) = 'blob' THEN length(%1) ELSE %1 END").arg(q);
        else
            selected << q;
    }
    const QString sql = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                        + quotedName(table) + (clauses.isEmpty() ? QString() : QLatin1Char(' ') + clauses);
    Statement st;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st.stmt, nullptr) != SQLITE_OK) {
        fail(sql);
        return std::nullopt;
    }
    QStringList fields;
    std::vector<bool> single;
    for (const Column &col : columns) {
        fields << col.name;
        single.push_back(singleFields.contains(col.name, Qt::CaseInsensitive));
    }
    // One handle per blob column, moved from row to row.
    std::vector<BlobHandle> handles(columns.size());
    const QByteArray tableUtf8 = table.toUtf8();
    std::vector<QVariantList> rows;
    for (;;) {
        const int rc = sqlite3_step(st.stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            fail(sql);
            return std::nullopt;
        }
        const sqlite3_int64 rowid = sqlite3_column_int64(st.stmt, 0);
        QVariantList row;
        row.reserve(static_cast<qsizetype>(columns.size()));
        for (size_t i = 0; i < columns.size(); ++i) {
            const Column &col = columns[i];
            // Only a stored blob takes the handle path; NULL or text in a BLOB column comes back
            // itself from the CASE.
            const bool isBlob = col.blob
                                && QByteArrayView(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, col.first)))
                                       == "blob";
            if (!isBlob) {
                // For a BLOB column the value sits in its second result column, the CASE.
                row.append(columnValue(st.stmt, col.blob ? col.first + 1 : col.first, single[i]));
                continue;
            }
            const sqlite3_int64 length = sqlite3_column_int64(st.stmt, col.first + 1);
            if (length <= 0) {
                row.append(QByteArray(""));
                continue;
            }
            BlobHandle &h = handles[i];
            // The first blob opens a read-only handle (flags 0) on the main database; later rows
            // move it with sqlite3_blob_reopen rather than opening a new one.
            const int opened = h.blob ? sqlite3_blob_reopen(h.blob, rowid)
                                      : sqlite3_blob_open(m_db, "main", tableUtf8.constData(),
                                                          col.name.toUtf8().constData(), rowid, 0, &h.blob);
            QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
            // The handle's size must equal the length the query reported, so the read fills the
            // uninitialised array completely.
            if (opened != SQLITE_OK || sqlite3_blob_bytes(h.blob) != length
                || sqlite3_blob_read(h.blob, bytes.data(), static_cast<int>(length), 0) != SQLITE_OK) {
                // Any failure drops the rows read so far and returns no set.
                fail(QStringLiteral("reading ") + table + QLatin1Char('.') + col.name);
                return std::nullopt;
            }
            row.append(bytes);
        }
        rows.push_back(std::move(row));
    }
    return RecordSet(std::move(fields), std::move(rows));
}

} // namespace korvana
