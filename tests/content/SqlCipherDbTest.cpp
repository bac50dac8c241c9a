#include "content/SqlCipherDb.h"

#include "TestFolder.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using korvana::RecordSet;
using korvana::SqlCipherDb;

namespace {

// Every field of every row, in order, as one list (QVariant compares type and value).
QVariantList everything(RecordSet &rs)
{
    QVariantList all;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        for (const QString &f : rs.fieldNames())
            all << rs.value(f);
    }
    return all;
}

} // namespace

// readTable streams declared BLOB columns through blob handles; what it gives must be what
// "select *" gives, for every kind of value a BLOB column can hold in a hand-made book.
TEST(SqlCipherTable, ReadsWhatSelectStarReads)
{
    korvana::test::TestFolder folder;
    SqlCipherDb db;
    ASSERT_TRUE(db.open(folder.file("t.db"), "pw", SqlCipherDb::Mode::Create));
    ASSERT_TRUE(db.exec("CREATE TABLE t (k TEXT, pic BLOB, n REAL, \"odd \"\"name\" BLOB)"));

    QByteArray big(3'000'000, Qt::Uninitialized); // many overflow pages
    QRandomGenerator rng(7);
    for (char &c : big)
        c = static_cast<char>(rng.generate());
    const QVariantList values[] = {
        {"big", big, 0.5, QByteArray("x")},
        {"empty", QByteArray(""), QVariant(), QByteArray("")},
        {"null", QVariant(), 1.25, QVariant()},
        {"text in a blob column", QStringLiteral("图片"), 2.0, 42},
        {"real in a blob column", 3.5, QVariant(), QStringLiteral("t")},
    };
    for (const QVariantList &row : values)
        ASSERT_TRUE(db.execute("INSERT INTO t VALUES (?1, ?2, ?3, ?4)", row)) << db.lastError().toStdString();

    auto streamed = db.readTable("t", "order by k desc", {"n"});
    auto selected = db.query("select * from t order by k desc", {"n"});
    ASSERT_TRUE(streamed && selected);
    EXPECT_EQ(streamed->fieldNames(), selected->fieldNames());
    EXPECT_EQ(streamed->fieldNames(), (QStringList{"k", "pic", "n", "odd \"name"}));
    const QVariantList a = everything(*streamed), b = everything(*selected);
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        EXPECT_TRUE(a[i] == b[i] && a[i].typeId() == b[i].typeId()) << "field " << i;
    streamed->moveFirst();
    ASSERT_TRUE(streamed->find("k='big'"));
    EXPECT_TRUE(streamed->value("pic").toByteArray() == big);

    EXPECT_FALSE(db.readTable("missing", {}));
}
