#include "content/BookSchema.h"

#include "content/DatabasePasswords.h"
#include "content/SqlCipherDb.h"

#include <QFile>

namespace korvana::schema {

QStringList singlePrecisionFields()
{
    return {QStringLiteral("音频起点"), QStringLiteral("音频终点")};
}

double limitOf(const QString &field)
{
    static const QStringList twips = {QStringLiteral("坐标左"), QStringLiteral("坐标上"), QStringLiteral("坐标宽"),
                                      QStringLiteral("坐标高")};
    static const QStringList pageNumbers = {QStringLiteral("起始页数"), QStringLiteral("结束页数"),
                                            QStringLiteral("跳转页数")};
    if (twips.contains(field))
        return kMaxTwips;
    if (pageNumbers.contains(field))
        return kMaxPageNumber;
    if (singlePrecisionFields().contains(field))
        return kMaxSeconds;
    return 0;
}

bool createContentTables(SqlCipherDb &db)
{
    // 顺序 is the sort key of pages and of the items within a page. Stretches are stored as
    // REAL holding single-precision values, so they read back exactly as single precision.
    return db.exec(QStringLiteral(
        "CREATE TABLE 书页 ("
        " 书页号 TEXT NOT NULL, 顺序 INTEGER NOT NULL, 书页图 BLOB, 单元音频号 TEXT, 音频 BLOB,"
        " 起始页数 INTEGER, 结束页数 INTEGER,"
        " 坐标左 INTEGER, 坐标上 INTEGER, 坐标宽 INTEGER, 坐标高 INTEGER);"
        "CREATE TABLE 书页项目 ("
        " ID INTEGER NOT NULL, 书页号 TEXT NOT NULL, 顺序 INTEGER,"
        " 坐标左 INTEGER, 坐标上 INTEGER, 坐标宽 INTEGER, 坐标高 INTEGER,"
        " 音频起点 REAL, 音频终点 REAL, 英文 TEXT, 中文描述 TEXT, 点击执行 TEXT, 跳转页数 INTEGER,"
        " 关联序号 INTEGER, 项目类别 TEXT, 所属单元 TEXT, 所属课文 TEXT, 听力考核 TEXT);"
        "CREATE TABLE 单元音频 (单元音频号 TEXT NOT NULL, 单元音频 BLOB);"
        // The pages are read in 顺序 order: with this index the rows stream in that order
        // instead of being sorted, pictures and all, at every start.
        "CREATE INDEX 书页顺序 ON 书页 (顺序);"));
}

bool createCorrectionTables(SqlCipherDb &db)
{
    return db.exec(QStringLiteral(
        "CREATE TABLE 书页项目 ("
        " ID INTEGER, 书页号 TEXT, 原英文 TEXT, 原中文描述 TEXT, 英文 TEXT, 中文描述 TEXT,"
        " 坐标左 INTEGER DEFAULT 0, 坐标上 INTEGER DEFAULT 0, 坐标宽 INTEGER DEFAULT 0,"
        " 坐标高 INTEGER DEFAULT 0, 音频起点 REAL DEFAULT 0, 音频终点 REAL DEFAULT 0);"));
}

bool createCorrectionDatabase(const QString &path, QString *error)
{
    QFile::remove(path);
    SqlCipherDb db;
    const bool ok = db.open(path, QByteArray(passwords::kCorrections), SqlCipherDb::Mode::Create)
                    && createCorrectionTables(db);
    if (!ok && error)
        *error = db.lastError();
    return ok;
}

} // namespace korvana::schema
