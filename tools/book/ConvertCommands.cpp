// korvana-book convert and export: a book in either format written as our protected book, or
// as a manifest folder that `build` reads.
#include "BookCommands.h"
#include "authoring/BookManifest.h"
#include "BookSource.h"
#include "CommandSupport.h"

#include "content/BookSchema.h"
#include "content/DatabasePasswords.h"
#include "content/SqlCipherDb.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <charconv>
#include <optional>
#include <cmath>

namespace korvana::book {
namespace {

// The page columns in insert order. Every name must exist in the source rows, since copyRows fails
// on a missing one.
const QStringList kPageFields = {"书页号", "顺序", "书页图", "单元音频号", "音频", "起始页数",
                                 "结束页数", "坐标左", "坐标上", "坐标宽", "坐标高"};
const QStringList kAudioFields = {"单元音频号", "单元音频"};

// The value as our database stores it: single precision widened exactly to double.
QVariant forSql(const QVariant &v)
{
    // Every float is exactly representable as a double, so nothing is lost. For example, 0.1f is
    // bound as 0.100000001490116..., not 0.1.
    if (v.typeId() == QMetaType::Float)
        return static_cast<double>(v.toFloat());
    return v;
}

// Every row of a set into a table of ours, field by field by name.
bool copyRows(SqlCipherDb &db, const QString &table, const QStringList &fields, RecordSet &rows, QString &error)
{
    // Numbered placeholders, bound in field order. For example, three fields give "INSERT INTO t
    // (a,b,c) VALUES (?1,?2,?3)".
    QStringList marks;
    for (int i = 1; i <= fields.size(); ++i)
        marks << QStringLiteral("?%1").arg(i);
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, fields.join(','), marks.join(','));
    // This walks the set's own cursor, which is why rows is a non-const reference. It is left at
    // eof afterwards.
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        QVariantList values;
        for (const QString &f : fields) {
            // Stops at the first row that lacks a listed field, after any earlier rows have been
            // inserted.
            if (!rows.hasField(f)) {
                error = QStringLiteral("the table %1 has no field %2").arg(table, f);
                return false;
            }
            values << forSql(rows.value(f));
        }
        if (!db.execute(sql, values)) {
            error = db.lastError();
            return false;
        }
    }
    return true;
}

// The command line convert and export share: one book IN (either format, plain or protected
// under the key options) and -o naming what to write. start() parses it and reads IN whole.
class BookInputCommand
{
public:
    // The usage shows -o with outputName, for example OUT or FOLDER, and the same name appears in
    // the missing-output error.
    BookInputCommand(const QString &command, const QString &description, const QString &outputHelp,
                     const QString &outputName, const QString &inputHelp)
        : m_command(command),
          m_output(QStringList{QStringLiteral("o"), QStringLiteral("output")}, outputHelp, outputName)
    {
        m_parser.setApplicationDescription(description);
        m_parser.addHelpOption();
        m_parser.addOption(m_output);
        m_keys.addTo(m_parser);
        m_parser.addPositionalArgument(QStringLiteral("IN"), inputHelp);
    }

    // Parses args and reads IN; the exit code when the command ends here (help, a command
    // line that does not fit, an input that cannot be read), nothing when it goes on.
    std::optional<int> start(const QStringList &args)
    {
        // CommandLine parses in its constructor, so it is built only here, once args are known.
        // commandLine() must not be called before start().
        m_cl.emplace(m_command, m_parser, args);
        if (m_cl->done())
            return m_cl->exitCode();
        if (m_parser.positionalArguments().size() != 1)
            return m_cl->usageError(QStringLiteral("expected one IN"));
        if (output().isEmpty())
            return m_cl->usageError(QStringLiteral("name the output with -o %1").arg(m_output.valueName()));
        QString error;
        // An empty key means the key options conflicted or the hex did not match. error then says
        // which.
        const QString keyHex = m_keys.keyHex(m_parser, error);
        if (keyHex.isEmpty())
            return m_cl->usageError(error);
        const QString input = m_parser.positionalArguments().first();
        if (!QFileInfo(input).isFile())
            return m_cl->failure(QStringLiteral("no such file '%1'").arg(input));
        // work is created with the object but checked only here, so help and usage errors come
        // first.
        if (!work.isValid())
            return m_cl->failure(QStringLiteral("cannot make a temporary folder"));
        if (!openSource(input, keyHex, work, source, error) || !readAllRows(source, tables, error))
            return m_cl->failure(error);
        return std::nullopt;
    }

    const CommandLine &commandLine() const { return *m_cl; }
    QString output() const { return m_parser.value(m_output); }

    QTemporaryDir work;   // where a protected IN is deciphered
    OpenedSource source;  // what IN turned out to be
    SourceTables tables;  // its three tables, read whole

private:
    QString m_command;              // the subcommand's name
    QCommandLineParser m_parser;    // its command line
    QCommandLineOption m_output;    // -o
    KeyOptions m_keys;              // --key-text / --key-hex
    std::optional<CommandLine> m_cl; // the parsed command line, after start()
};

// Picks a file extension from a blob's bytes. Pictures are tried first through QImageReader's
// detected format, with jpeg written as jpg. Otherwise the leading bytes decide: an ID3 tag or an
// MPEG frame sync (0xFF, then a byte with its top three bits set) gives mp3, RIFF gives wav, OggS
// gives ogg, and anything else gives bin. A picture in an unknown format falls through to the
// audio checks.
QString extensionOf(const QByteArray &bytes, bool picture)
{
    if (picture) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const QByteArray format = QImageReader(&buffer).format();
        if (!format.isEmpty())
            return QString::fromLatin1(format == "jpeg" ? QByteArray("jpg") : format);
    }
    if (bytes.startsWith("ID3") || (bytes.size() > 1 && uchar(bytes[0]) == 0xFF && (uchar(bytes[1]) & 0xE0) == 0xE0))
        return QStringLiteral("mp3");
    if (bytes.startsWith("RIFF"))
        return QStringLiteral("wav");
    if (bytes.startsWith("OggS"))
        return QStringLiteral("ogg");
    return QStringLiteral("bin");
}

// A number as JSON: whole values as whole numbers, single precision with its fewest digits.
QJsonValue number(const QVariant &v)
{
    if (v.typeId() == QMetaType::Float) {
        char buf[32];
        // to_chars on a float writes the shortest digits that read back to the same float. For
        // example, 0.1f prints "0.1" and becomes the double 0.1, not 0.100000001490116.
        const auto res = std::to_chars(buf, buf + sizeof buf, v.toFloat());
        return QString::fromLatin1(buf, res.ptr - buf).toDouble();
    }
    const double d = v.toDouble();
    // A whole value within ±9e15, inside the range where doubles hold integers exactly, becomes an
    // integer: 12.0 gives 12, while 12.5 stays a double. A null also reaches here and becomes 0.
    if (d == std::trunc(d) && std::fabs(d) < 9e15)
        return static_cast<qint64>(d);
    return d;
}

// A null becomes JSON null and a string stays a string. Every other type is treated as a number.
QJsonValue jsonOf(const QVariant &v)
{
    if (!v.isValid())
        return QJsonValue::Null;
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return number(v);
}

} // namespace

int runConvert(const QStringList &args)
{
    BookInputCommand command(
        QStringLiteral("convert"),
        QStringLiteral("Writes the book IN as a protected SQLCipher content file OUT (korvana.dat): every row of its "
                       "three tables, every blob byte for byte. IN is a Jet 4.0 database (.mdb), or a protected file "
                       "under the program's key or the key given that holds a Jet 4.0 or SQLCipher book."),
        QStringLiteral("the content file to write"), QStringLiteral("OUT"), QStringLiteral("the book to convert"));
    if (const std::optional<int> ended = command.start(args))
        return *ended;
    const CommandLine &cl = command.commandLine();
    // A reference, so copyRows moves the cursors of the command's own sets.
    SourceTables &tables = command.tables; // moved through by the row cursors
    QString error;

    // The plain database is built inside work and then protected into OUT.
    const QString plain = command.work.filePath(QStringLiteral("content.db"));
    {
        // Scoped so db is destroyed before writeProtectedBook reads plain.
        SqlCipherDb db;
        // Every row goes into one transaction, opened with BEGIN here and closed by the COMMIT
        // below.
        if (!db.open(plain, QByteArray(passwords::kContentDatabase), SqlCipherDb::Mode::Create)
            || !schema::createContentTables(db) || !db.exec(QStringLiteral("BEGIN")))
            return cl.failure(QStringLiteral("writing the database failed: %1").arg(db.lastError()));
        // error is set only by copyRows, so whether it is empty decides between that message and
        // the database's own.
        if (!copyRows(db, QString::fromUtf8(schema::kUnitAudio), kAudioFields, tables.audio, error)
            || !copyRows(db, QString::fromUtf8(schema::kPages), kPageFields, tables.pages, error)
            || !copyRows(db, QString::fromUtf8(schema::kItems), itemFields(), tables.items, error)
            || !db.exec(QStringLiteral("COMMIT")))
            return cl.failure(QStringLiteral("writing the database failed: %1")
                                  .arg(error.isEmpty() ? db.lastError() : error));
    }
    const QString out = command.output();
    // A non-zero result is already a printed failure and becomes the exit code.
    if (const int failed = writeProtectedBook(cl, plain, out, tables.pages.recordCount()))
        return failed;
    QTextStream(stdout) << "Read " << command.source.describe() << "; wrote " << out << ": "
                        << tables.pages.recordCount() << " pages, " << tables.items.recordCount() << " items, "
                        << tables.audio.recordCount() << " audio tracks.\n";
    return 0;
}

int runExport(const QStringList &args)
{
    BookInputCommand command(
        QStringLiteral("export"),
        QStringLiteral("Writes the book IN (either format, plain or protected) as a manifest folder FOLDER: "
                       "manifest.json and the pictures and audio files it names, ready to be edited and built again "
                       "with 'korvana-book build FOLDER/manifest.json'. Nulls the manifest has no word for are left "
                       "out, so build gives them its defaults."),
        QStringLiteral("the folder to write"), QStringLiteral("FOLDER"), QStringLiteral("the book to export"));
    if (const std::optional<int> ended = command.start(args))
        return *ended;
    const CommandLine &cl = command.commandLine();
    SourceTables &tables = command.tables; // moved through by the row cursors
    const OpenedSource &source = command.source;

    // -o names a folder. Only an existing manifest.json stops the export; other files there may be
    // overwritten.
    QDir folder(command.output());
    if (folder.exists(QStringLiteral("manifest.json")))
        return cl.failure(QStringLiteral("'%1' already holds a manifest; name an empty folder").arg(folder.path()));
    // mkpath also creates the folder itself, along with its pages and audio subfolders.
    if (!folder.mkpath(QStringLiteral("pages")) || !folder.mkpath(QStringLiteral("audio")))
        return cl.failure(QStringLiteral("cannot make the folder '%1'").arg(folder.path()));
    // Paths are relative to folder. A blob counts as written only when every byte was written and
    // flushed.
    const auto writeBlob = [&](const QString &name, const QByteArray &bytes) {
        QFile f(folder.filePath(name));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
    };

    QJsonArray audio;
    // Files are numbered from 1 by row order, not by 单元音频号, with three zero-padded digits; for
    // example, the third track is "audio/unit-003.mp3".
    int n = 0;
    for (tables.audio.moveFirst(); !tables.audio.eof(); tables.audio.moveNext()) {
        const QByteArray bytes = tables.audio.value(QStringLiteral("单元音频")).toByteArray();
        const QString name = QStringLiteral("audio/unit-%1.%2").arg(++n, 3, 10, QLatin1Char('0')).arg(extensionOf(bytes, false));
        if (!writeBlob(name, bytes))
            return cl.failure(QStringLiteral("cannot write '%1'").arg(folder.filePath(name)));
        audio.append(QJsonObject{{QStringLiteral("单元音频号"), tables.audio.value(QStringLiteral("单元音频号")).toString()},
                                 {QStringLiteral("单元音频"), name}});
    }
    QJsonArray pages;
    n = 0;
    for (tables.pages.moveFirst(); !tables.pages.eof(); tables.pages.moveNext()) {
        RecordSet &p = tables.pages;
        ++n;
        QJsonObject o;
        o.insert(QStringLiteral("书页号"), p.value(QStringLiteral("书页号")).toString());
        o.insert(QStringLiteral("顺序"), number(p.value(QStringLiteral("顺序"))));
        const QByteArray picture = p.value(QStringLiteral("书页图")).toByteArray();
        // A picture is written for every page, even an empty blob; for example, the 12th row gives
        // "pages/page-012.png".
        const QString pictureName = QStringLiteral("pages/page-%1.%2").arg(n, 3, 10, QLatin1Char('0')).arg(extensionOf(picture, true));
        if (!writeBlob(pictureName, picture))
            return cl.failure(QStringLiteral("cannot write '%1'").arg(folder.filePath(pictureName)));
        o.insert(QStringLiteral("书页图"), pictureName);
        o.insert(QStringLiteral("单元音频号"), jsonOf(p.value(QStringLiteral("单元音频号"))));
        // Own audio is written only when the field is not null. Otherwise the 音频 key is left out.
        const QVariant own = p.value(QStringLiteral("音频"));
        if (own.isValid()) {
            const QString ownName = QStringLiteral("audio/page-%1.%2").arg(n, 3, 10, QLatin1Char('0')).arg(extensionOf(own.toByteArray(), false));
            if (!writeBlob(ownName, own.toByteArray()))
                return cl.failure(QStringLiteral("cannot write '%1'").arg(folder.filePath(ownName)));
            o.insert(QStringLiteral("音频"), ownName);
        }
        // These go through number, so a null coordinate or page bound is written as 0.
        for (const char *f : {"起始页数", "结束页数", "坐标左", "坐标上", "坐标宽", "坐标高"})
            o.insert(QString::fromUtf8(f), number(p.value(QString::fromUtf8(f))));
        pages.append(o);
    }
    QJsonArray items;
    // These fields always appear in an item. When null, 书页号 is written as an empty string and the
    // others as 0; other null fields are left out.
    const QStringList required = {"ID", "书页号", "坐标左", "坐标上", "坐标宽", "坐标高"};
    for (tables.items.moveFirst(); !tables.items.eof(); tables.items.moveNext()) {
        QJsonObject o;
        for (const QString &f : itemFields()) {
            const QVariant v = tables.items.value(f);
            if (v.isValid())
                o.insert(f, jsonOf(v));
            else if (required.contains(f))
                o.insert(f, f == QStringLiteral("书页号") ? QJsonValue(QString()) : QJsonValue(0));
        }
        items.append(o);
    }
    const QJsonObject manifest{{QStringLiteral("pages"), pages}, {QStringLiteral("items"), items},
                               {QStringLiteral("audio"), audio}};
    // The manifest is written after every blob. A failure partway leaves files but no
    // manifest.json, so a rerun into the same folder is not refused.
    if (!writeBlob(QStringLiteral("manifest.json"), QJsonDocument(manifest).toJson(QJsonDocument::Indented)))
        return cl.failure(QStringLiteral("cannot write '%1'").arg(folder.filePath(QStringLiteral("manifest.json"))));
    QTextStream(stdout) << "Read " << source.describe() << "; wrote " << folder.filePath(QStringLiteral("manifest.json"))
                        << ": " << pages.size() << " pages, " << items.size() << " items, " << audio.size()
                        << " audio tracks.\n";
    return 0;
}

} // namespace korvana::book
