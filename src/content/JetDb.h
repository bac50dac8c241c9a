#pragma once
// Reading a Jet 4.0 database file (the Access 2000 format) into in-memory record sets, with
// the mdbtools library: books and correction files made for the Windows program.

#include "content/RecordSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace korvana {

// What a file's first page says it is.
enum class DatabaseKind {
    Unknown,   // too short, or no signature this program knows
    SqlCipher, // no readable signature: our enciphered SQLite book (or another key's)
    Jet3,      // "Standard Jet DB", version byte 0 (Access 97)
    Jet4,      // "Standard Jet DB", version byte 1 (Access 2000-2003)
    Ace,       // "Standard ACE DB" or a Jet signature with a later version (Access 2007 on, .accdb)
};

// Tells the kind of the database file at path from its first page.
DatabaseKind databaseKind(const QString &path);
DatabaseKind databaseKindOf(const QByteArray &firstBytes);
// A short English name of the kind, for messages ("a Jet 3.0 (Access 97) database").
QString describeKind(DatabaseKind kind);

// The kind of a field of a Jet table, as far as the program cares.
enum class JetFieldKind { Text, Number, Binary };

class JetDb
{
public:
    JetDb();
    ~JetDb();
    JetDb(const JetDb &) = delete;
    JetDb &operator=(const JetDb &) = delete;

    // Opens a Jet 4.0 file. The database password in the header must be empty or equal to
    // password (Jet opens a file without a password whatever password is given). False,
    // with lastError saying why, for any other file.
    bool open(const QString &path, const QString &password);
    bool isOpen() const;
    void close();
    QString lastError() const { return m_error; }
    // Whether the file's pages are enciphered (RC4 under the database key).
    bool isEncrypted() const { return m_encrypted; }

    // The user tables of the file.
    QStringList tables();

    // Reads a whole table into a record set, in the file's row order. Field names are the
    // file's; values come across exactly: texts and memos as text, whole numbers as
    // qlonglong, single-precision numbers as float when named in singleFields (else as the
    // double of the same value), doubles as double, decimals as double (whole decimals as
    // qlonglong), long binary values as bytes (an OLE object wrapper unwrapped to the file it
    // carries), nulls as null. required names fields that must exist with the given kind.
    // Nothing, with lastError saying why, when the table is missing, a required field is
    // missing or of another kind, or a row or long value cannot be read whole.
    std::optional<RecordSet> readTable(const QString &table, const std::vector<std::pair<QString, JetFieldKind>> &required,
                                       const QStringList &singleFields = {});

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle; // the open library handle
    QString m_error;                  // why the last operation failed
    bool m_encrypted = false;         // pages enciphered
    qint64 m_fileSize = 0;            // bytes of the open file, the bound of anything it claims
};

// The bytes an OLE object field carries: the file inside an Access OLE object wrapper (the
// package's file, or the object's native data), or the bytes as they are when they are no
// such wrapper.
QByteArray unwrapOleObject(const QByteArray &field);

} // namespace korvana
