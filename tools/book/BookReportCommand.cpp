// korvana-book inspect: loads a content file the way the program does and prints it as JSON.
#include "BookCommands.h"
#include "BookSource.h"
#include "CommandSupport.h"

#include "content/mdlDataBase.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <charconv>

namespace korvana::book {
namespace {

// Single-precision numbers are printed with the fewest digits that read back as the same
// single-precision value (0.1, not 0.10000000149011612).
QJsonValue singleToJson(float f)
{
    // std::to_chars on a float with no precision argument writes the shortest text that reads back
    // as the same float, so 0.1f becomes "0.1" and then the double 0.1. The 32-byte buffer holds
    // any such text.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, f);
    return QString::fromLatin1(buf, res.ptr - buf).toDouble();
}

QJsonValue blobToJson(const QVariant &v, bool picture)
{
    if (!v.isValid())
        return QJsonValue::Null;
    // The byte count is always reported; for page pictures, format, width and height are added,
    // each null when the bytes cannot be read as an image, so every picture row has the same keys.
    const QByteArray bytes = v.toByteArray();
    QJsonObject o{{QStringLiteral("bytes"), static_cast<qint64>(bytes.size())}};
    if (picture) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        const bool readable = reader.canRead() && !size.isEmpty();
        o.insert(QStringLiteral("format"), readable ? QJsonValue(QString::fromLatin1(reader.format())) : QJsonValue::Null);
        o.insert(QStringLiteral("width"), readable ? QJsonValue(size.width()) : QJsonValue::Null);
        o.insert(QStringLiteral("height"), readable ? QJsonValue(size.height()) : QJsonValue::Null);
    }
    return o;
}

QJsonValue toJson(const QVariant &v, const QString &field)
{
    if (!v.isValid())
        return QJsonValue::Null;
    // Only the field named 书页图 is probed as a picture; other blobs report only their size. Int and
    // LongLong both become 64-bit integers, and any other type (text, dates and so on) is printed
    // through toString.
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return blobToJson(v, field == QStringLiteral("书页图"));
    case QMetaType::Float:
        return singleToJson(v.toFloat());
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toLongLong();
    default:
        return v.toString();
    }
}

// A record set that is not open yields an empty array, so after a failed load "pages", "items" and
// "audio" can still be printed. The cursor is returned to the first record so the shared record
// set is left at its start.
QJsonArray rows(RecordSet &rs)
{
    QJsonArray out;
    if (!rs.isOpen())
        return out;
    const QStringList fields = rs.fieldNames();
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QJsonObject row;
        for (const QString &f : fields)
            row.insert(f, toJson(rs.value(f), f));
        out.append(row);
    }
    rs.moveFirst();
    return out;
}

} // namespace

int runInspect(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Loads the book FILE as the program does (with the corrections of XUE laid over the items, if "
                       "given) and prints one JSON object: \"loaded\", \"format\" (which database it read: Jet 4.0 "
                       "or SQLCipher, plain or protected), \"pages\", \"items\", \"audio\". FILE is a protected "
                       "content file (korvana.dat) under the program's key or the key given, or a plain Jet 4.0 "
                       "database (.mdb). Exit code 1 when the book did not load."));
    parser.addHelpOption();
    const QCommandLineOption corrections(QStringLiteral("corrections"),
                                         QStringLiteral("a correction database (korvana.xue) to apply"),
                                         QStringLiteral("XUE"));
    parser.addOption(corrections);
    const KeyOptions keys;
    keys.addTo(parser);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("the content file (korvana.dat or a .mdb)"));
    // CommandLine handles --help and parse errors itself; when done() is true, its exit code is
    // returned without doing any work.
    CommandLine cl(QStringLiteral("inspect"), parser, args);
    if (cl.done())
        return cl.exitCode();
    if (parser.positionalArguments().size() != 1)
        return cl.usageError(QStringLiteral("expected one FILE"));
    // An empty key hex means the key options were wrong, and keyError says why.
    QString keyError;
    const QString keyHex = keys.keyHex(parser, keyError);
    if (keyHex.isEmpty())
        return cl.usageError(keyError);
    const QString file = parser.positionalArguments().first();
    // Both files are checked before anything is opened, so a missing path is reported as such
    // rather than as a load error.
    if (!QFileInfo(file).isFile())
        return cl.failure(QStringLiteral("no such file '%1'").arg(file));
    if (parser.isSet(corrections) && !QFileInfo(parser.value(corrections)).isFile())
        return cl.failure(QStringLiteral("no such file '%1'").arg(parser.value(corrections)));

    mdlDataBase::LoadOptions options;
    options.correctionsFile = parser.isSet(corrections) ? parser.value(corrections) : QString();
    QTemporaryDir work;
    OpenedSource source;
    QString error;
    bool loaded = false;
    // The error comes from whichever step failed first: the temporary folder, openSource, or the
    // load itself.
    if (!work.isValid())
        error = QStringLiteral("cannot make a temporary folder");
    else if (openSource(file, keyHex, work, source, error)) {
        loaded = mdlDataBase::DaKaiShuJuKu(source.database, options);
        if (!loaded)
            error = mdlDataBase::LastLoadError();
    }

    QJsonObject result;
    result.insert(QStringLiteral("loaded"), loaded);
    // "format" is null when openSource did not produce a database path.
    result.insert(QStringLiteral("format"), source.database.isEmpty() ? QJsonValue::Null : QJsonValue(source.describe()));
    if (!loaded)
        result.insert(QStringLiteral("error"), error);
    result.insert(QStringLiteral("pages"), rows(mdlDataBase::rsShuYe()));
    result.insert(QStringLiteral("items"), rows(mdlDataBase::rsShuYeXiangMu()));
    result.insert(QStringLiteral("audio"), rows(mdlDataBase::rsDanYuanYinPin()));
    QTextStream(stdout) << QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Indented));
    // The loaded book is reset after printing so that no state is carried past this command.
    mdlDataBase::resetBook();
    return loaded ? 0 : 1;
}

} // namespace korvana::book
