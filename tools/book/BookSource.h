#pragma once
// The book a command works on, in either format: a plain Jet 4.0 database (.mdb), or a
// protected content file (korvana.dat) under the program's key or another key given, which
// deciphers to a Jet 4.0 or an SQLCipher database.

#include "content/RecordSet.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QTemporaryDir>

namespace korvana::book {

// The options that name another key: --key-text TEXT, --key-hex HEX.
struct KeyOptions
{
    QCommandLineOption text{QStringLiteral("key-text"), QStringLiteral("the protected file's key, as text"),
                            QStringLiteral("TEXT")};
    QCommandLineOption hex{QStringLiteral("key-hex"),
                           QStringLiteral("the protected file's key: up to 32 hexadecimal digits"), QStringLiteral("HEX")};
    void addTo(QCommandLineParser &parser) const { parser.addOptions({text, hex}); }
    // The key as hexadecimal (the program's content key when none is given); empty, with
    // error set, when the options do not name one key.
    QString keyHex(const QCommandLineParser &parser, QString &error) const;
};

// Where a book's database lies once any protection is taken off.
struct OpenedSource
{
    QString database;     // the plain database file (the input itself, or a deciphered copy)
    bool isJet = false;   // a Jet 4.0 database, else SQLCipher
    bool wasProtected = false;
    QString describe() const; // "Jet 4.0 (plain .mdb)", "SQLCipher (protected)" ...
};

// Takes the protection off `input` if it has one (into work) and tells the format. False,
// with error set, when it is neither format under the key.
bool openSource(const QString &input, const QString &keyHex, QTemporaryDir &work, OpenedSource &out, QString &error);

// Every row of the three tables of a plain database, in table order.
struct SourceTables
{
    RecordSet pages, items, audio;
};
bool readAllRows(const OpenedSource &source, SourceTables &out, QString &error);

} // namespace korvana::book
