#pragma once
// A small writer of Jet 4.0 database files (the Access 2000 format), for tests: user tables
// with text (Unicode, compressed or not), numbers, nulls, memo and long binary fields, the
// long values on long-value pages, pages enciphered with RC4 or not, and the database
// password in the header. No indexes, no queries, nothing else of a real database: just
// enough for a reader to find the tables and read their rows.

#include "BookFixture.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

namespace korvana::test {

enum class JetType : unsigned char {
    Byte = 0x02,
    Integer = 0x03, // 16 bits
    Long = 0x04,    // 32 bits
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08, // days since 1899-12-30, as a double
    Text = 0x0A,
    LongBinary = 0x0B, // an OLE object field
    Memo = 0x0C,
    Decimal = 0x10,
};

struct JetColumn
{
    QString name;
    JetType type = JetType::Text;
    // Text and memo: store values as compressed Unicode where they allow it.
    bool compressed = false;
    // Decimal: digits in all and after the point.
    int precision = 18;
    int scale = 0;
};

struct JetTable
{
    QString name;
    std::vector<JetColumn> columns;
    // One value per column: an invalid QVariant is a null; texts as QString, long binary
    // values as QByteArray, decimals as their text ("-12.50"), numbers as numbers.
    std::vector<QVariantList> rows;
};

struct JetOptions
{
    bool encrypt = false;   // RC4 over every page after the first, keyed by a database key
    QString password;       // the database password written into the header; empty: none
    quint32 databaseKey = 0x5A3C9E17; // used when encrypt is on
    double created = 45000.5;        // creation date (days since 1899-12-30), masks the password
    unsigned char version = 1;       // the header's version byte: 0 Jet 3, 1 Jet 4, 2+ Access 2007 on
    QByteArray signature = "Standard Jet DB";
};

// Writes the tables into a new Jet 4.0 file at path. Returns false (and says why) on failure.
bool writeJetDatabase(const QString &path, const std::vector<JetTable> &tables, const JetOptions &options = {},
                      QString *error = nullptr);

// The three content tables and the correction table, with the columns and types a book made
// for the Windows program has; the rows are left empty for the caller.
JetTable jetPagesTable();
JetTable jetItemsTable();
JetTable jetUnitAudioTable();
JetTable jetCorrectionsTable();

// A Jet book with the rows the SQLCipher fixtures take, and a Jet korvana.xue.
bool writeJetBook(const QString &path, const std::vector<PageRow> &pages, const std::vector<ItemRow> &items,
                  const std::vector<AudioRow> &audio, const JetOptions &options = {});
bool writeJetCorrections(const QString &path, const std::vector<CorrectionRow> &rows, const JetOptions &options = {});
// Options for a book keyed with the content password, or a correction file with its own.
JetOptions jetBookOptions(bool encrypt = true);
JetOptions jetCorrectionOptions();

// A file inside an Access OLE object wrapper: as a package (className "Package", which
// carries the file name) or as another class's native data.
QByteArray oleWrapped(const QByteArray &file, const QByteArray &className, const QByteArray &fileName = "page.png");

// Runs Debian's mdb-tables and mdb-export on a file: the table names it lists, and a table's
// rows as mdb-export prints them (CSV, binary fields as hexadecimal). Empty on failure.
QStringList mdbToolsTables(const QString &path);
QString mdbToolsExport(const QString &path, const QString &table);

} // namespace korvana::test
