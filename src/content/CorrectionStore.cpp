#include "content/CorrectionStore.h"

#include "content/BookSchema.h"
#include "content/DatabasePasswords.h"
#include "content/JetBook.h"
#include "content/JetDb.h"
#include "content/ProgramEnv.h"
#include "content/SqlCipherDb.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>

namespace korvana {

namespace {

const QString kSelectRow = QStringLiteral("SELECT * FROM 书页项目 WHERE ID = ?1 AND 书页号 = ?2");

// What the file system lets this program do with the correction file.
enum class FileAccess { Missing, Unusable, ReadOnly, Writable };

// A file without the owner's read (write) permission is treated as unreadable (read-only)
// even for a user the system would let through, so that a parent who protects the file is
// obeyed the same way under every account.
FileAccess fileAccess(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return FileAccess::Missing;
    if (!info.isFile())
        return FileAccess::Unusable;
    const QFileDevice::Permissions p = info.permissions();
    QFile probe(path);
    if (!(p & QFileDevice::ReadOwner) || !probe.open(QIODevice::ReadOnly))
        return FileAccess::Unusable;
    if (!(p & QFileDevice::WriteOwner) || !info.isWritable())
        return FileAccess::ReadOnly;
    return FileAccess::Writable;
}

// Failures that show the file itself is bad rather than the moment or the disk.
bool isDamage(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

QByteArray key()
{
    return QByteArray(passwords::kCorrections);
}

Correction toCorrection(const RecordSet &row)
{
    Correction c;
    c.id = row.value(QStringLiteral("ID")).toLongLong();
    c.page = row.value(QStringLiteral("书页号")).toString();
    c.originalEnglish = row.value(QStringLiteral("原英文"));
    c.originalChinese = row.value(QStringLiteral("原中文描述"));
    c.english = row.value(QStringLiteral("英文"));
    c.chinese = row.value(QStringLiteral("中文描述"));
    return c;
}

// Opens an existing file for writing. `damaged` tells a bad file from a passing failure.
bool openExisting(SqlCipherDb &db, const QString &path, bool *damaged)
{
    *damaged = false;
    if (!db.open(path, key(), SqlCipherDb::Mode::ReadWrite)) {
        *damaged = isDamage(db.lastErrorCode());
        return false;
    }
    const std::optional<RecordSet> check = db.query(QStringLiteral("PRAGMA quick_check"));
    if (!check) {
        *damaged = isDamage(db.lastErrorCode());
        db.close();
        return false;
    }
    if (check->recordCount() != 1 || check->value(check->fieldNames().value(0)).toString() != QStringLiteral("ok")) {
        *damaged = true;
        db.close();
        return false;
    }
    return true;
}

// Rollback journal, flushed to the disk at every commit: a transaction is either all there
// or not there after a crash or a power loss.
bool makeDurable(SqlCipherDb &db)
{
    return db.exec(QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;"));
}

bool hasTable(SqlCipherDb &db)
{
    const std::optional<RecordSet> r =
        db.select(QStringLiteral("SELECT count(*) AS n FROM sqlite_master WHERE type = 'table' AND name = ?1"),
                  {QString::fromUtf8(schema::kItems)});
    return r && r->value(QStringLiteral("n")).toLongLong() > 0;
}

bool isJet(const QString &path)
{
    return databaseKind(path) == DatabaseKind::Jet4;
}

// Moves the file and the journals that belong to it to a free name beside it.
bool moveAside(const QString &path, QString *movedTo, bool jet = false)
{
    const QString base = jet ? CorrectionStore::jetAsideName(path, clock().now())
                             : CorrectionStore::asideName(path, clock().now());
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo::exists(target + QStringLiteral("-journal")); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, target))
        return false;
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion))
            QFile::rename(companion, target + QLatin1String(suffix));
    }
    *movedTo = target;
    return true;
}

// Runs the work inside one write transaction; rolls back when any part of it fails.
template <typename Work>
bool inTransaction(SqlCipherDb &db, Work work)
{
    if (!db.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    if (work() && db.exec(QStringLiteral("COMMIT")))
        return true;
    db.exec(QStringLiteral("ROLLBACK"));
    return false;
}

} // namespace

CorrectionStore::CorrectionStore(QString path) : m_path(std::move(path)) {}

QString CorrectionStore::asideName(const QString &path, const QDateTime &when)
{
    return path + QStringLiteral(".damaged-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString CorrectionStore::jetAsideName(const QString &path, const QDateTime &when)
{
    return path + QStringLiteral(".jet-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

bool CorrectionStore::replaceJetFile()
{
    if (!isJet(m_path))
        return true;
    // Every row of the Jet file, whole; a file that cannot be read whole is kept aside as it
    // is, and the new file starts empty.
    std::vector<QVariantList> rows;
    if (std::optional<RecordSet> jet = jetbook::readCorrections(m_path, nullptr)) {
        const QStringList fields = {QStringLiteral("ID"),     QStringLiteral("书页号"),   QStringLiteral("原英文"),
                                    QStringLiteral("原中文描述"), QStringLiteral("英文"),     QStringLiteral("中文描述"),
                                    QStringLiteral("坐标左"), QStringLiteral("坐标上"),   QStringLiteral("坐标宽"),
                                    QStringLiteral("坐标高"), QStringLiteral("音频起点"), QStringLiteral("音频终点")};
        for (jet->moveFirst(); !jet->eof(); jet->moveNext()) {
            QVariantList row;
            for (int i = 0; i < fields.size(); ++i) {
                QVariant v = jet->value(fields[i]);
                // Numbers the file leaves out or null keep the content's values, as 0 says.
                if (i >= 6 && !v.isValid())
                    v = 0;
                else if (v.typeId() == QMetaType::Float)
                    v = static_cast<double>(v.toFloat());
                row << v;
            }
            rows.push_back(row);
        }
    }
    // Our file is written whole beside the Jet file first, then takes its place.
    const QString fresh = m_path + QStringLiteral(".new");
    QFile::remove(fresh);
    {
        SqlCipherDb db;
        if (!db.open(fresh, key(), SqlCipherDb::Mode::Create) || !makeDurable(db))
            return false;
        const bool ok = inTransaction(db, [&] {
            if (!schema::createCorrectionTables(db))
                return false;
            for (const QVariantList &row : rows) {
                if (!db.execute(QStringLiteral("INSERT INTO 书页项目 (ID, 书页号, 原英文, 原中文描述, 英文, 中文描述,"
                                               " 坐标左, 坐标上, 坐标宽, 坐标高, 音频起点, 音频终点)"
                                               " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"),
                                row))
                    return false;
            }
            return true;
        });
        db.close();
        if (!ok) {
            QFile::remove(fresh);
            return false;
        }
    }
    if (!moveAside(m_path, &m_movedAside, true)) {
        QFile::remove(fresh);
        return false;
    }
    if (!QFile::rename(fresh, m_path)) {
        // Put the Jet file back rather than leave no correction file at all.
        QFile::rename(m_movedAside, m_path);
        m_movedAside.clear();
        QFile::remove(fresh);
        return false;
    }
    return true;
}

bool CorrectionStore::writable() const
{
    return fileAccess(m_path) == FileAccess::Writable;
}

CorrectionStore::Result CorrectionStore::find(qlonglong id, const QString &page, Correction *out) const
{
    const FileAccess access = fileAccess(m_path);
    if (access == FileAccess::Missing || access == FileAccess::Unusable)
        return Result::Failed;
    if (isJet(m_path)) {
        const std::optional<RecordSet> rows = jetbook::readCorrections(m_path, nullptr);
        if (!rows)
            return Result::Failed;
        RecordSet all = *rows;
        for (all.moveFirst(); !all.eof(); all.moveNext()) {
            if (all.value(QStringLiteral("ID")).toLongLong() == id
                && all.value(QStringLiteral("书页号")).toString() == page) {
                if (out)
                    *out = toCorrection(all);
                return Result::Done;
            }
        }
        return Result::NoRow;
    }
    // A writable file is opened for writing so that a journal left by a crash is rolled back.
    SqlCipherDb db;
    if (!db.open(m_path, key(), access == FileAccess::Writable ? SqlCipherDb::Mode::ReadWrite
                                                                 : SqlCipherDb::Mode::ReadOnly))
        return Result::Failed;
    // A file cut short while it was being created holds no table: no correction yet.
    if (!hasTable(db))
        return db.lastErrorCode() == 0 ? Result::NoRow : Result::Failed;
    const std::optional<RecordSet> row = db.select(kSelectRow, {id, page});
    if (!row)
        return Result::Failed;
    if (row->recordCount() == 0)
        return Result::NoRow;
    if (out)
        *out = toCorrection(*row);
    return Result::Done;
}

CorrectionStore::Result CorrectionStore::save(qlonglong id, const QString &page, const QString &english,
                                              const QString &chinese, const QVariant &originalEnglish,
                                              const QVariant &originalChinese)
{
    m_movedAside.clear();
    const FileAccess access = fileAccess(m_path);
    if (access == FileAccess::Unusable || access == FileAccess::ReadOnly)
        return Result::Failed;
    if (access == FileAccess::Writable && !replaceJetFile())
        return Result::Failed;

    SqlCipherDb db;
    bool opened = false;
    if (access == FileAccess::Writable) {
        bool damaged = false;
        opened = openExisting(db, m_path, &damaged);
        if (!opened && (!damaged || !moveAside(m_path, &m_movedAside)))
            return Result::Failed;
    }
    if (!opened && !db.open(m_path, key(), SqlCipherDb::Mode::Create))
        return Result::Failed;
    if (!makeDurable(db))
        return Result::Failed;

    const bool ok = inTransaction(db, [&] {
        // A file cut short while it was being created holds no table yet: nothing to lose.
        if (!hasTable(db) && !schema::createCorrectionTables(db))
            return false;
        const std::optional<RecordSet> existing = db.select(kSelectRow, {id, page});
        if (!existing)
            return false;
        if (existing->recordCount() == 0)
            return db.execute(QStringLiteral("INSERT INTO 书页项目 (ID, 书页号, 原英文, 原中文描述, 英文, 中文描述,"
                                             " 坐标左, 坐标上, 坐标宽, 坐标高, 音频起点, 音频终点)"
                                             " VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, 0, 0, 0, 0, 0)"),
                              {id, page, originalEnglish, originalChinese, english, chinese});
        return db.execute(QStringLiteral("UPDATE 书页项目 SET ID = ?1, 英文 = ?3, 中文描述 = ?4,"
                                         " 坐标左 = 0, 坐标上 = 0, 坐标宽 = 0, 坐标高 = 0, 音频起点 = 0, 音频终点 = 0"
                                         " WHERE ID = ?1 AND 书页号 = ?2"),
                          {id, page, english, chinese});
    });
    return ok ? Result::Done : Result::Failed;
}

CorrectionStore::Result CorrectionStore::remove(qlonglong id, const QString &page, Correction *removed)
{
    m_movedAside.clear();
    if (fileAccess(m_path) != FileAccess::Writable || !replaceJetFile())
        return Result::Failed;
    SqlCipherDb db;
    bool damaged = false;
    if (!openExisting(db, m_path, &damaged) || !makeDurable(db))
        return Result::Failed;
    bool found = false;
    const bool ok = inTransaction(db, [&] {
        if (!hasTable(db))
            return true;
        const std::optional<RecordSet> row = db.select(kSelectRow, {id, page});
        if (!row)
            return false;
        found = row->recordCount() > 0;
        if (!found)
            return true;
        if (removed)
            *removed = toCorrection(*row);
        return db.execute(QStringLiteral("DELETE FROM 书页项目 WHERE ID = ?1 AND 书页号 = ?2"), {id, page});
    });
    if (!ok)
        return Result::Failed;
    return found ? Result::Done : Result::NoRow;
}

} // namespace korvana
