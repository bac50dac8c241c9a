#pragma once
// One SQLCipher database file opened with a password (SQLCipher 3.4 format, PRAGMA key).
// A wrong password, a damaged file or a file that is no database fails to open.

#include "content/RecordSet.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

struct sqlite3;

namespace korvana {

class SqlCipherDb
{
public:
    enum class Mode { ReadOnly, ReadWrite, Create };

    SqlCipherDb() = default;
    ~SqlCipherDb();
    SqlCipherDb(const SqlCipherDb &) = delete;
    SqlCipherDb &operator=(const SqlCipherDb &) = delete;

    // Opens the file and checks that the password reads it. False, closed, on any failure.
    // vfs names a registered SQLite file system to open it through; empty: the default.
    bool open(const QString &path, const QByteArray &password, Mode mode = Mode::ReadOnly,
              const QByteArray &vfs = {});
    bool isOpen() const { return m_db != nullptr; }
    void close();
    QString path() const { return m_path; }
    QString lastError() const { return m_error; }
    // The SQLite result code of the last failure (SQLITE_NOTADB for a wrong key or a file
    // that is no database, SQLITE_CORRUPT, SQLITE_BUSY ...); 0 when it had none.
    int lastErrorCode() const { return m_errorCode; }

    // Runs statements without results.
    bool exec(const QString &sql);
    // Runs one statement with positional parameters (?1, ?2 ...): nulls, numbers, texts, blobs.
    bool execute(const QString &sql, const QVariantList &params);
    // Reads a query's result into an in-memory record set; fields named in singleFields are
    // read as single precision. Nothing when the query fails.
    std::optional<RecordSet> query(const QString &sql, const QStringList &singleFields = {});
    // The same with positional parameters (?1, ?2 ...), as execute binds them.
    std::optional<RecordSet> select(const QString &sql, const QVariantList &params,
                                    const QStringList &singleFields = {});

    // Reads a whole table (clauses: an optional WHERE and ORDER BY) into a record set with the
    // fields of "select *", streaming values of declared BLOB columns straight into the set's
    // arrays. Nothing when the table or a value cannot be read.
    std::optional<RecordSet> readTable(const QString &table, const QString &clauses,
                                       const QStringList &singleFields = {});

private:
    bool fail(const QString &what);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_error;
    int m_errorCode = 0; // result code of the last failure
};

} // namespace korvana
