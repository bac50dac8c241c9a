/*
 * Builds small test fixtures: encrypted content and correction databases made with the real
 * schema, plain files, and repeatable pseudo-random bytes. Each database writer deletes any old
 * file at the path, creates it with the schema, and inserts the given rows in column order. Every
 * writer returns false on the first failure.
 */
#include "BookFixture.h"

#include "content/BookSchema.h"
#include "content/DatabasePasswords.h"
#include "content/SqlCipherDb.h"

#include <QFile>
#include <QRandomGenerator>

namespace korvana::test {

bool writeContentDatabase(const QString &path, const std::vector<PageRow> &pages, const std::vector<ItemRow> &items,
                          const std::vector<AudioRow> &audio, const QStringList &skipTables)
{
    // Removing the old file first means Create always starts from an empty database.
    QFile::remove(path);
    SqlCipherDb db;
    if (!db.open(path, QByteArray(passwords::kContentDatabase), SqlCipherDb::Mode::Create)
        || !schema::createContentTables(db))
        return false;
    // Tables are dropped after the schema is created, so a test can get a database that lacks
    // exactly those tables.
    for (const QString &t : skipTables) {
        if (!db.exec(QStringLiteral("DROP TABLE ") + t))
            return false;
    }
    // All inserts run in one transaction. Because `ok` short-circuits, no statement runs after the
    // first failure, and COMMIT is reached only if every step succeeded.
    bool ok = db.exec(QStringLiteral("BEGIN"));
    // Rows for a dropped table are skipped rather than failing the whole write.
    if (!skipTables.contains(QStringLiteral("书页"))) {
        for (const PageRow &p : pages)
            ok = ok
                 && db.execute(QStringLiteral("INSERT INTO 书页 VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)"),
                               {p.key, p.order, p.picture, p.unitAudioKey, p.ownAudio, p.firstPage, p.lastPage,
                                p.left, p.top, p.right, p.bottom});
    }
    if (!skipTables.contains(QStringLiteral("书页项目"))) {
        for (const ItemRow &i : items)
            ok = ok
                 && db.execute(QStringLiteral("INSERT INTO 书页项目 VALUES "
                                              "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18)"),
                               {i.id, i.page, i.order, i.left, i.top, i.width, i.height, i.start, i.end, i.english,
                                i.chinese, i.action, i.jumpTo, i.group, i.category, i.unit, i.lesson, i.listening});
    }
    if (!skipTables.contains(QStringLiteral("单元音频"))) {
        for (const AudioRow &a : audio)
            ok = ok && db.execute(QStringLiteral("INSERT INTO 单元音频 VALUES (?1,?2)"), {a.key, a.bytes});
    }
    return ok && db.exec(QStringLiteral("COMMIT"));
}

bool writeCorrections(const QString &path, const std::vector<CorrectionRow> &rows, const QByteArray &password)
{
    QFile::remove(path);
    SqlCipherDb db;
    // An empty password selects the standard corrections key. A test can pass another key to
    // produce a file the program cannot open.
    const QByteArray key = password.isEmpty() ? QByteArray(passwords::kCorrections) : password;
    if (!db.open(path, key, SqlCipherDb::Mode::Create) || !schema::createCorrectionTables(db))
        return false;
    bool ok = true;
    // The two literal '' values fill the third and fourth columns, which CorrectionRow has no
    // fields for. These inserts run without a transaction.
    for (const CorrectionRow &r : rows)
        ok = ok
             && db.execute(QStringLiteral("INSERT INTO 书页项目 VALUES (?1,?2,'','',?3,?4,?5,?6,?7,?8,?9,?10)"),
                           {r.id, r.page, r.english, r.chinese, r.left, r.top, r.width, r.height, r.start, r.end});
    return ok;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Succeeds only when the whole buffer was written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray randomBytes(qint64 n, quint32 seed)
{
    QByteArray b(n, '\0');
    QRandomGenerator rng(seed);
    // Whole 32-bit words are filled first. The remaining n % 4 bytes each take the low byte of one
    // more generated value. For example, n = 10 fills bytes 0 to 7 from two words, then bytes 8
    // and 9 one at a time.
    rng.fillRange(reinterpret_cast<quint32 *>(b.data()), n / 4);
    for (qint64 i = n / 4 * 4; i < n; ++i)
        b[i] = static_cast<char>(rng.generate());
    return b;
}

} // namespace korvana::test
