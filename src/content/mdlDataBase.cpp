#include "content/mdlDataBase.h"

#include "content/BookSchema.h"
#include "content/DatabasePasswords.h"
#include "content/BookFiles.h"
#include "content/CipheredFileVfs.h"
#include "content/JetBook.h"
#include "content/JetDb.h"
#include "content/ProgramEnv.h"
#include "content/SqlCipherDb.h"
#include "content/mdlDesA.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <memory>

using korvana::RecordSet;
using korvana::SqlCipherDb;

namespace mdlDataBase {

namespace {

struct Book
{
    RecordSet pages;
    RecordSet items;
    RecordSet audio;
    // The file system an in-place load reads the protected file through; declared before
    // the connection, so that it outlives it.
    std::unique_ptr<korvana::CipheredFileVfs> vfs;
    std::unique_ptr<SqlCipherDb> connection; // cnShuJu
    QString connectionPath; // the loaded file; empty after an in-place load
    QString loadError; // why the last load did not open the pages; empty when it did
};

Book &book()
{
    static Book b;
    return b;
}

const QStringList kOverriddenNumbers = {QStringLiteral("坐标左"), QStringLiteral("坐标上"),
                                        QStringLiteral("坐标宽"), QStringLiteral("坐标高"),
                                        QStringLiteral("音频起点"), QStringLiteral("音频终点")};

// The value a correction puts into an item field, in the item field's own type.
QVariant asItemNumber(const QString &field, double value)
{
    if (const double limit = korvana::schema::limitOf(field); limit > 0)
        value = std::clamp(value, -limit, limit);
    if (korvana::schema::singlePrecisionFields().contains(field))
        return static_cast<float>(value);
    return static_cast<qlonglong>(std::llround(value));
}

// The rows of a correction file: a Jet file made for the Windows program, or ours.
std::optional<RecordSet> readCorrectionRows(const QString &file)
{
    if (file.isEmpty())
        return std::nullopt;
    if (korvana::databaseKind(file) == korvana::DatabaseKind::Jet4)
        return korvana::jetbook::readCorrections(file, nullptr);
    // A writable file is opened for writing, so that the journal of a save cut short by a
    // crash is rolled back here instead of hiding every correction from a read-only reader.
    SqlCipherDb db;
    const SqlCipherDb::Mode mode = QFileInfo(file).isWritable() ? SqlCipherDb::Mode::ReadWrite
                                                                : SqlCipherDb::Mode::ReadOnly;
    if (!db.open(file, QByteArray(korvana::passwords::kCorrections), mode))
        return std::nullopt;
    return db.query(QStringLiteral("select * from 书页项目"), korvana::schema::singlePrecisionFields());
}

void applyCorrections(const QString &file)
{
    std::optional<RecordSet> corrections = readCorrectionRows(file);
    if (!corrections)
        return;
    RecordSet &items = book().items;
    if (!items.isOpen())
        return;
    for (corrections->moveFirst(); !corrections->eof(); corrections->moveNext()) {
        const QVariant id = corrections->value(QStringLiteral("id"));
        bool numeric = false;
        id.toDouble(&numeric);
        if (!id.isValid() || !numeric)
            continue;
        const QString page = corrections->value(QStringLiteral("书页号")).toString();
        items.setFilter(QStringLiteral("ID =") + RecordSet::numberLiteral(id.toDouble())
                        + QStringLiteral(" and [书页号] = ") + RecordSet::textLiteral(page));
        if (items.recordCount() == 0)
            continue;
        items.moveFirst();
        for (const QString &field : kOverriddenNumbers) {
            const QVariant v = corrections->value(field);
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (v.isValid() && ok && d != 0)
                items.setValue(field, asItemNumber(field, d));
        }
        // The texts always replace the item's, a null included; a correction table without
        // such a column leaves the item's text alone.
        for (const QString &field : {QStringLiteral("英文"), QStringLiteral("中文描述")}) {
            if (corrections->hasField(field))
                items.setValue(field, corrections->value(field));
        }
    }
    items.setFilter(QString());
}

// Brings every number of the set that the reader computes with into its limit; nulls,
// texts and numbers within their limits stay as they are. Values past a limit can only
// come from a damaged or hand-made file.
void clampNumbers(RecordSet &set)
{
    if (!set.isOpen())
        return;
    const QStringList single = korvana::schema::singlePrecisionFields();
    std::vector<std::pair<QString, double>> limited;
    for (const QString &field : set.fieldNames()) {
        if (const double limit = korvana::schema::limitOf(field); limit > 0)
            limited.emplace_back(field, limit);
    }
    for (set.moveFirst(); !set.eof(); set.moveNext()) {
        for (const auto &[field, limit] : limited) {
            const QVariant v = set.value(field);
            bool numeric = false;
            const double d = v.toDouble(&numeric);
            if (!v.isValid() || v.typeId() == QMetaType::QByteArray || !numeric)
                continue;
            if (std::isfinite(d) && std::fabs(d) <= limit)
                continue;
            const double clamped = std::isnan(d) ? 0.0 : std::clamp(d, -limit, limit);
            set.setValue(field, single.contains(field) ? QVariant(static_cast<float>(clamped))
                                                       : QVariant(static_cast<qlonglong>(clamped)));
        }
    }
    set.moveFirst();
}

} // namespace

namespace {
// Ends every load: the overlay of corrections, the limits, and the reason of a failure.
bool finishLoad(const LoadOptions &options);
} // namespace

RecordSet &rsShuYe()
{
    return book().pages;
}

RecordSet &rsShuYeXiangMu()
{
    return book().items;
}

RecordSet &rsDanYuanYinPin()
{
    return book().audio;
}

void resetBook()
{
    Book &b = book();
    b.pages.close();
    b.items.close();
    b.audio.close();
    b.connection.reset();
    b.vfs.reset();
    b.connectionPath.clear();
    b.loadError.clear();
}

QString LastLoadError()
{
    return book().loadError;
}

namespace {

// DaKaiShuJuKu on a deciphered file (no vfs), or in place on a protected file read
// through vfs.
bool loadBook(const QString &path, std::unique_ptr<korvana::CipheredFileVfs> vfs, const LoadOptions &options)
{
    QString caption;
    const auto step = [&] {
        caption += QChar(0x00B7);
        if (options.progress)
            options.progress(caption);
    };
    resetBook();
    Book &b = book();
    step();

    const korvana::DatabaseKind kind = vfs ? korvana::DatabaseKind::SqlCipher : korvana::databaseKind(path);
    if (!vfs)
        b.connectionPath = path;
    if (kind == korvana::DatabaseKind::Jet3 || kind == korvana::DatabaseKind::Jet4
        || kind == korvana::DatabaseKind::Ace) {
        // A book made for the Windows program: read whole or not at all.
        if (auto sets = korvana::jetbook::readBook(path, &b.loadError, step)) {
            b.pages = std::move(sets->pages);
            b.items = std::move(sets->items);
            b.audio = std::move(sets->audio);
        } else if (kind != korvana::DatabaseKind::Jet4) {
            b.loadError = QStringLiteral("the book is %1, which this program does not read; a book maker "
                                         "saves it as an Access 2000 (Jet 4.0) database and converts that with "
                                         "korvana-book convert BOOK.mdb -o korvana.dat")
                              .arg(korvana::describeKind(kind));
            step();
            step();
            step();
        } else {
            step();
            step();
            step();
        }
        return finishLoad(options);
    }

    b.vfs = std::move(vfs);
    b.connection = std::make_unique<SqlCipherDb>();
    const bool registered = !b.vfs || !b.vfs->name().isEmpty();
    const bool open = registered
                      && b.connection->open(path, QByteArray(korvana::passwords::kContentDatabase),
                                            SqlCipherDb::Mode::ReadOnly, b.vfs ? b.vfs->name() : QByteArray());
    const QStringList single = korvana::schema::singlePrecisionFields();
    // The first failure is the one that explains a book that did not load.
    const auto failed = [&] {
        if (b.loadError.isEmpty())
            b.loadError = b.connection->lastError();
    };
    if (!open) {
        if (!registered)
            b.loadError = QStringLiteral("the book's file system could not be registered with SQLite");
        failed();
        // Neither our book nor a Jet book under this program's key: most likely protected
        // with another key (an original made for the Windows program).
        if (b.connection->lastErrorCode() == 26 /* SQLITE_NOTADB */)
            b.loadError = QStringLiteral(
                "the book deciphers to neither a Jet 4.0 nor an SQLCipher database: it was protected with "
                "another key. A book maker who holds the Jet master file or its key converts it with "
                "korvana-book convert BOOK.mdb -o korvana.dat (or --key-text/--key-hex for a protected file)");
    }

    if (open) {
        if (auto rs = b.connection->readTable(QStringLiteral("书页"), QStringLiteral("order by 顺序"), single))
            b.pages = std::move(*rs);
        else
            failed();
    }
    step();
    if (open) {
        if (auto rs = b.connection->query(QStringLiteral("select * from 书页项目 where ([音频起点] <> 0 and "
                                                         "[音频终点] <> 0) or [点击执行] = '跳转书页'"),
                                          single))
            b.items = std::move(*rs);
    }
    step();
    if (open) {
        if (auto rs = b.connection->readTable(QStringLiteral("单元音频"), QString(), single))
            b.audio = std::move(*rs);
    }
    step();
    return finishLoad(options);
}

} // namespace

bool DaKaiShuJuKu(const QString &path, const LoadOptions &options)
{
    return loadBook(path, nullptr, options);
}

bool IsSqlCipherBook(const QString &contentFile)
{
    const korvana::CipheredFileVfs vfs(mdlDesA::TextToHex(mdlDesA::ContentKeyText()), mdlDesA::kContentSizeFactor);
    return korvana::databaseKindOf(vfs.head(contentFile, 0x20)) == korvana::DatabaseKind::SqlCipher;
}

bool OpenProtectedBook(const QString &contentFile, const LoadOptions &options)
{
    return loadBook(contentFile,
                    std::make_unique<korvana::CipheredFileVfs>(mdlDesA::TextToHex(mdlDesA::ContentKeyText()),
                                                               mdlDesA::kContentSizeFactor),
                    options);
}

namespace {

bool finishLoad(const LoadOptions &options)
{
    Book &b = book();
    // Pages and tracks are never changed in memory; items take the corrections, whose
    // numbers are held to the same limits as the book's.
    clampNumbers(b.pages);
    b.pages.setReadOnly(true);
    b.audio.setReadOnly(true);
    applyCorrections(options.correctionsFile ? *options.correctionsFile
                                             : korvana::bookFiles().correctionsFile());
    clampNumbers(b.items);
    if (b.pages.isOpen())
        b.loadError.clear();
    else if (b.loadError.isEmpty())
        b.loadError = QStringLiteral("the book has no pages table");
    if (!b.pages.isOpen())
        qWarning().noquote() << "The book did not load:" << b.loadError;
    return b.pages.isOpen();
}

} // namespace

void GuanBiShuJuKu()
{
    Book &b = book();
    if (b.connection)
        b.connection->close();
    b.connection.reset();
    b.vfs.reset();
    const QString path = b.connectionPath;
    b.connectionPath.clear();
    if (path.right(4).toLower() != QLatin1String(".tmp") || !QFileInfo(path).isFile())
        return;
    // Overwrite in place, so the deciphered bytes on disk are replaced rather than only
    // unlinked, and leave exactly 10,000 zero bytes before deleting.
    QFile f(path);
    if (f.open(QIODevice::ReadWrite)) {
        f.write(QByteArray(10000, '\0'));
        f.resize(10000);
        f.flush();
        ::fsync(f.handle());
        f.close();
    }
    QFile::remove(path);
}

bool LoadContentFile(const QString &contentFile, const LoadOptions &options, const QString &target)
{
    if (IsSqlCipherBook(contentFile)) {
        const bool opened = OpenProtectedBook(contentFile, options);
        GuanBiShuJuKu();
        return opened;
    }
    const QString plain = mdlDesA::CipherFile(contentFile, mdlDesA::TextToHex(mdlDesA::ContentKeyText()), 0,
                                              mdlDesA::kContentSizeFactor, target);
    const bool opened = DaKaiShuJuKu(plain, options);
    GuanBiShuJuKu();
    return opened;
}

PageAudio ChoosePageAudio()
{
    PageAudio audio;
    RecordSet &pages = rsShuYe();
    if (pages.bof() || pages.eof())
        return audio;
    const QString key = pages.value(QStringLiteral("单元音频号")).toString();
    if (!key.isEmpty()) {
        audio.source = PageAudio::Source::Unit;
        audio.unitKey = key;
        RecordSet &tracks = rsDanYuanYinPin();
        tracks.moveFirst();
        if (tracks.find(QStringLiteral("单元音频号=") + RecordSet::textLiteral(key)))
            audio.bytes = tracks.value(QStringLiteral("单元音频")).toByteArray();
        return audio;
    }
    const QVariant own = pages.value(QStringLiteral("音频"));
    if (own.isValid()) {
        audio.source = PageAudio::Source::Own;
        audio.bytes = own.toByteArray();
    }
    return audio;
}

bool BaoCunErJinZhi(const QVariant &value, const QString &path)
{
    bool ok = true;
    if (QFile::exists(path))
        ok = QFile::remove(path) && ok;
    if (!value.isValid())
        return false;
    const QByteArray bytes = value.toByteArray();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    ok = f.write(bytes) == bytes.size() && ok;
    ok = f.flush() && ok;
    f.close();
    return ok && f.error() == QFile::NoError;
}

} // namespace mdlDataBase
