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
    ~Statement() { sqlite3_finalize(stmt); }
};

QString quotedSqlText(const QByteArray &text)
{
    QByteArray q = text;
    q.replace('\'', "''");
    return QStringLiteral("'") + QString::fromUtf8(q) + QStringLiteral("'");
}

bool bind(sqlite3_stmt *stmt, int index, const QVariant &v)
{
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
        return sqlite3_bind_blob64(stmt, index, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                   SQLITE_TRANSIENT)
               == SQLITE_OK;
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text64(stmt, index, t.constData(), static_cast<sqlite3_uint64>(t.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8)
               == SQLITE_OK;
    }
    }
}

} // namespace

SqlCipherDb::~SqlCipherDb()
{
    close();
}

bool SqlCipherDb::fail(const QString &what)
{
    m_error = what;
    if (m_db) {
        m_error += QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db));
        m_errorCode = sqlite3_errcode(m_db);
    }
    return false;
}

bool SqlCipherDb::open(const QString &path, const QByteArray &password, Mode mode)
{
    close();
    m_path = path;
    m_error.clear();
    m_errorCode = 0;
    if (mode == Mode::ReadOnly && !QFile::exists(path))
        return fail(QStringLiteral("no such file"));
    int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (mode == Mode::Create)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        fail(QStringLiteral("open"));
        close();
        return false;
    }
    // The key goes first; the first read then shows whether it fits the file.
    if (!exec(QStringLiteral("PRAGMA key = ") + quotedSqlText(password))
        || !exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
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
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st.stmt, c)) {
            case SQLITE_INTEGER:
                if (single[static_cast<size_t>(c)])
                    row.append(static_cast<float>(sqlite3_column_int64(st.stmt, c)));
                else
                    row.append(static_cast<qlonglong>(sqlite3_column_int64(st.stmt, c)));
                break;
            case SQLITE_FLOAT:
                if (single[static_cast<size_t>(c)])
                    row.append(static_cast<float>(sqlite3_column_double(st.stmt, c)));
                else
                    row.append(sqlite3_column_double(st.stmt, c));
                break;
            case SQLITE_TEXT:
                row.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, c)),
                                             sqlite3_column_bytes(st.stmt, c)));
                break;
            case SQLITE_BLOB: {
                const int n = sqlite3_column_bytes(st.stmt, c);
                const void *p = sqlite3_column_blob(st.stmt, c);
                row.append(n > 0 ? QByteArray(static_cast<const char *>(p), n) : QByteArray(""));
                break;
            }
            default:
                row.append(QVariant());
            }
        }
        rows.push_back(std::move(row));
    }
    return RecordSet(std::move(fields), std::move(rows));
}

} // namespace korvana
