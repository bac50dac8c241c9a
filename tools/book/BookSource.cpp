/*
 * Turns a book file named on the command line into a plain database that can be read, then reads
 * the book's three tables from it. keyHex turns the key options into an uppercase hexadecimal key.
 * openSource uses a plain Jet 4.0 file as it stands; any other file is deciphered with that key
 * into the caller's temporary folder, and the result is checked for its format. It records what it
 * found in OpenedSource. readAllRows then opens that database with the matching driver. The
 * deciphered copy lives in the caller's QTemporaryDir, so that folder must outlive any
 * OpenedSource that names it.
 */
#include "BookSource.h"

#include "content/BookSchema.h"
#include "content/DatabasePasswords.h"
#include "content/JetDb.h"
#include "content/SqlCipherDb.h"
#include "content/mdlDesA.h"

#include <QFile>
#include <QRegularExpression>

namespace korvana::book {

QString KeyOptions::keyHex(const QCommandLineParser &parser, QString &error) const
{
    // Setting both options is a usage error. An empty return is the failure signal that start()
    // tests, so error is set on every empty return.
    if (parser.isSet(text) && parser.isSet(hex)) {
        error = QStringLiteral("name at most one key: --key-text or --key-hex");
        return {};
    }
    if (parser.isSet(hex)) {
        const QString h = parser.value(hex);
        // Only whole bytes pass: one to sixteen pairs of digits. For example, "0aFF" passes and is
        // returned as "0AFF", while "ABC" (odd length) or 34 digits fail.
        if (!QRegularExpression(QStringLiteral("^([0-9A-Fa-f]{2}){1,16}$")).match(h).hasMatch()) {
            error = QStringLiteral("--key-hex takes 2 to 32 hexadecimal digits, an even number");
            return {};
        }
        return h.toUpper();
    }
    // A text key, whether given or the program's own content key, goes through TextToHex, so each
    // path returns the same hexadecimal form.
    return mdlDesA::TextToHex(parser.isSet(text) ? parser.value(text) : mdlDesA::ContentKeyText());
}

QString OpenedSource::describe() const
{
    // For example, a plain .mdb gives "Jet 4.0 (plain)" and a deciphered SQLCipher book gives
    // "SQLCipher (protected)".
    return (isJet ? QStringLiteral("Jet 4.0") : QStringLiteral("SQLCipher"))
           + (wasProtected ? QStringLiteral(" (protected)") : QStringLiteral(" (plain)"));
}

namespace {

// True only when the file opens under the content database password and also answers a count on
// the 书页 table.
bool isSqlCipherBook(const QString &path)
{
    SqlCipherDb db;
    return db.open(path, QByteArray(passwords::kContentDatabase))
           && db.query(QStringLiteral("SELECT count(*) FROM 书页"));
}

} // namespace

bool openSource(const QString &input, const QString &keyHex, QTemporaryDir &work, OpenedSource &out, QString &error)
{
    // Resets out, so flags from an earlier call do not carry over. On the plain paths,
    // wasProtected stays false.
    out = {};
    const DatabaseKind plainKind = databaseKind(input);
    // A plain Jet 4.0 file is used in place, with no copy and no deciphering.
    if (plainKind == DatabaseKind::Jet4) {
        out.database = input;
        out.isJet = true;
        return true;
    }
    // Older Jet and ACE files are refused by name rather than tried as ciphered data.
    if (plainKind == DatabaseKind::Jet3 || plainKind == DatabaseKind::Ace) {
        error = QStringLiteral("the file is %1; save it as an Access 2000 (Jet 4.0) database first")
                    .arg(describeKind(plainKind));
        return false;
    }
    // The target in work is removed and created empty before CipherFile writes into it. If it
    // cannot be created, the file's own error is reported.
    const QString plain = work.filePath(QStringLiteral("deciphered.db"));
    QFile::remove(plain);
    QFile touch(plain);
    if (!touch.open(QIODevice::WriteOnly)) {
        error = touch.errorString();
        return false;
    }
    touch.close();
    // Direction 0 is the one unprotect uses, so this deciphers. Its result is not checked here;
    // the kind of the output decides what happens next.
    mdlDesA::CipherFile(input, keyHex, 0, mdlDesA::kContentSizeFactor, plain);
    const DatabaseKind kind = databaseKind(plain);
    // An SQLCipher result counts only if it also passes isSqlCipherBook; a Jet 4.0 result is
    // accepted on its kind alone.
    if (kind == DatabaseKind::Jet4 || (kind == DatabaseKind::SqlCipher && isSqlCipherBook(plain))) {
        out.database = plain;
        out.isJet = kind == DatabaseKind::Jet4;
        out.wasProtected = true;
        return true;
    }
    if (kind == DatabaseKind::Jet3 || kind == DatabaseKind::Ace) {
        error = QStringLiteral("the protected file holds %1; save it as an Access 2000 (Jet 4.0) database first")
                    .arg(describeKind(kind));
        return false;
    }
    // Last, the input itself is tried as an unprotected SQLCipher book. Then isJet and
    // wasProtected stay false, and the deciphered copy is left unused.
    if (isSqlCipherBook(input)) {
        out.database = input;
        return true;
    }
    error = QStringLiteral("the file is neither a Jet 4.0 database nor a book protected with this key "
                           "(give the key it was protected with: --key-text or --key-hex)");
    return false;
}

bool readAllRows(const OpenedSource &source, SourceTables &out, QString &error)
{
    // The same list of single-precision fields is handed to both readers.
    const QStringList single = schema::singlePrecisionFields();
    const QString tables[] = {QString::fromUtf8(schema::kPages), QString::fromUtf8(schema::kItems),
                              QString::fromUtf8(schema::kUnitAudio)};
    // targets pairs with tables by index: 0 fills pages, 1 items, 2 audio. Reordering one array
    // without the other loads a table into the wrong set.
    RecordSet *targets[] = {&out.pages, &out.items, &out.audio};
    if (source.isJet) {
        JetDb db;
        // Jet takes the password as a QString, SQLCipher as bytes.
        if (!db.open(source.database, QString::fromLatin1(passwords::kContentDatabase))) {
            error = db.lastError();
            return false;
        }
        // Stops at the first table that fails. Sets already moved into out keep their rows.
        for (int i = 0; i < 3; ++i) {
            std::optional<RecordSet> rs = db.readTable(tables[i], {}, single);
            if (!rs) {
                error = db.lastError();
                return false;
            }
            *targets[i] = std::move(*rs);
        }
        return true;
    }
    SqlCipherDb db;
    if (!db.open(source.database, QByteArray(passwords::kContentDatabase))) {
        error = db.lastError();
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        std::optional<RecordSet> rs = db.query(QStringLiteral("SELECT * FROM ") + tables[i], single);
        if (!rs) {
            error = db.lastError();
            return false;
        }
        *targets[i] = std::move(*rs);
    }
    return true;
}

} // namespace korvana::book
