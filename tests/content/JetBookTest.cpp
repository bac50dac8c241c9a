// Books and correction files made as Jet 4.0 databases: every file is first read by
// mdbtools' own command-line tools, so the test writer and the program's reader cannot agree
// on a wrong format.

#include "content/CorrectionStore.h"
#include "content/DatabasePasswords.h"
#include "content/JetDb.h"
#include "content/ProgramEnv.h"
#include "content/mdlDataBase.h"
#include "content/mdlDesA.h"

#include "BookFixture.h"
#include "JetWriter.h"
#include "TestFolder.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace korvana::test;
using korvana::JetDb;
using korvana::RecordSet;
using mdlDataBase::rsDanYuanYinPin;
using mdlDataBase::rsShuYe;
using mdlDataBase::rsShuYeXiangMu;

namespace {

// Fills the bytes from a xorshift generator whose start depends on seed, so each seed always gives
// the same bytes and different seeds give different ones.
QByteArray patterned(qsizetype size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = 2463534242u + seed;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x);
    }
    return b;
}

// mdbtools lists the tables and exports them; the rows it prints hold the values given.
void expectReadableByMdbTools(const QString &path, const QStringList &tables, const QStringList &mustContain)
{
    // A table mdb-tables does not list stops the check before any export.
    const QStringList listed = mdbToolsTables(path);
    for (const QString &t : tables)
        ASSERT_TRUE(listed.contains(t)) << qPrintable(t) << " not listed by mdb-tables: " << qPrintable(listed.join(','));
    // The exports of all tables are joined, so each value only has to appear in one of them.
    QString all;
    for (const QString &t : tables)
        all += mdbToolsExport(path, t);
    for (const QString &text : mustContain)
        EXPECT_TRUE(all.contains(text)) << "mdb-export does not show " << qPrintable(text.left(80));
}

// The rows of a book's three tables, in the form the test writers take them.
struct Book
{
    std::vector<PageRow> pages;
    std::vector<ItemRow> items;
    std::vector<AudioRow> audio;
};

// Pages with a picture of several MB (a chain of long-value pages), one of a few KB (one
// long-value page), one small enough to stay in its row; texts compressed, two-byte, mixed,
// and long enough to leave the row; nulls in every field that may hold one.
Book sampleBook()
{
    Book b;
    PageRow p1, p2, p3;
    p1.key = "1";
    p1.order = 3;
    p1.picture = patterned(3 * 1024 * 1024 + 123, 1);
    p1.unitAudioKey = "U1";
    p1.firstPage = 1;
    p1.lastPage = 2;
    p2.key = "2";
    p2.order = 1;
    p2.picture = patterned(3000, 2);
    p2.ownAudio = patterned(70000, 3);
    p2.firstPage = QVariant();
    p2.lastPage = QVariant();
    // Key "10" has order 2, so pages load by 顺序 and not by key text: page "2" with order 1 comes
    // first.
    p3.key = "10";
    p3.order = 2;
    p3.picture = QByteArray("tiny");
    // A negative and a large coordinate check signed and wide number storage.
    p3.left = -5;
    p3.right = 9000000;
    b.pages = {p1, p2, p3};

    ItemRow a, c, d, e, f;
    a.id = 1;
    a.page = "1";
    a.start = 0.1f; // a single that no double spells exactly
    a.end = 2.75;
    a.english = QStringLiteral("It's a cat. ") + QString(600, 'x'); // a memo on its own page
    a.chinese = QStringLiteral("这是一只猫。一"); // two-byte only, with a low byte of zero (一 is U+4E00)
    c.id = 2;
    c.page = "1";
    c.start = QVariant(); // no audio and no jump: not loaded
    c.end = QVariant();
    d.id = 3;
    d.page = "10";
    d.start = 0.0;
    d.end = 0.0;
    d.action = QStringLiteral("跳转书页");
    // Item 3's zero audio times alone would leave it out; its jump action keeps it loaded.
    d.jumpTo = 2;
    d.english = QVariant();
    d.chinese = QVariant();
    // An ID above 65535 needs more than two bytes.
    e.id = 70000;
    e.page = "10";
    e.order = -3;
    e.english = QStringLiteral("café – mixed ünïcode 汉字 text");
    e.group = 7;
    e.category = QStringLiteral("单词");
    e.unit = QStringLiteral("Unit 1");
    e.lesson = QStringLiteral("Lesson 2");
    e.listening = QStringLiteral("可以选择");
    f.id = 5;
    f.page = "2";
    f.english = QString(); // empty, not null
    f.start = 1.5;
    f.end = 0.0; // one end zero: not loaded
    b.items = {a, c, d, e, f};
    // Unit audio of 5 MB, one null and one of five bytes.
    b.audio = {{"U1", patterned(5 * 1024 * 1024, 4)}, {"U2", QVariant()}, {"U3", QByteArray("short")}};
    return b;
}

// The same value: numbers by value whatever their width, texts and bytes exactly, nulls as nulls.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // A null matches only a null.
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    const auto isText = [](const QVariant &v) { return v.typeId() == QMetaType::QString; };
    const auto isBytes = [](const QVariant &v) { return v.typeId() == QMetaType::QByteArray; };
    // Texts compare only with texts and bytes only with bytes; anything else compares as a double,
    // so an int 42 equals a long long 42 and a float equals its widened double.
    if (isText(a) || isText(b))
        return isText(a) && isText(b) && a.toString() == b.toString();
    if (isBytes(a) || isBytes(b))
        return isBytes(a) && isBytes(b) && a.toByteArray() == b.toByteArray();
    return a.toDouble() == b.toDouble();
}

// Every row of two sets, in their order, holds the same values under the same names.
void expectSameSets(RecordSet &jet, RecordSet &ours, const char *what)
{
    ASSERT_TRUE(jet.isOpen()) << what;
    // The row counts must agree before the rows are walked in step.
    ASSERT_EQ(jet.recordCount(), ours.recordCount()) << what;
    const QStringList fields = ours.fieldNames();
    // The Jet set may hold extra fields; only the fields of ours are compared.
    for (const QString &f : fields)
        ASSERT_TRUE(jet.hasField(f)) << what << " lacks " << qPrintable(f);
    jet.moveFirst();
    ours.moveFirst();
    for (int row = 1; !ours.eof(); ours.moveNext(), jet.moveNext(), ++row) {
        for (const QString &f : fields) {
            EXPECT_TRUE(sameValue(jet.value(f), ours.value(f)))
                << what << " row " << row << " field " << qPrintable(f) << ": Jet "
                << qPrintable(jet.value(f).toString().left(40)) << " (" << jet.value(f).typeName() << "), ours "
                << qPrintable(ours.value(f).toString().left(40)) << " (" << ours.value(f).typeName() << ")";
        }
    }
}

struct LoadedBook
{
    RecordSet pages, items, audio;
};

// An empty corrections path loads the book alone, so both readers' rows come only from the book
// file.
LoadedBook loadWithoutCorrections(const QString &path)
{
    mdlDataBase::LoadOptions options;
    options.correctionsFile = QString();
    // The load error text is printed when the load fails, so a failing case shows why.
    EXPECT_TRUE(mdlDataBase::DaKaiShuJuKu(path, options)) << qPrintable(mdlDataBase::LastLoadError());
    mdlDataBase::GuanBiShuJuKu();
    return {rsShuYe(), rsShuYeXiangMu(), rsDanYuanYinPin()};
}

class JetBookTest : public ::testing::Test
{
protected:
    // Clears the loader's module-wide book so no set carries into the next test.
    void TearDown() override { mdlDataBase::resetBook(); }
    TestFolder folder;
};

TEST_F(JetBookTest, EveryFieldComesAcrossAsFromOurOwnBookWithAndWithoutEncryption)
{
    const Book b = sampleBook();
    // The book written in the program's own format, loaded the same way, is what each Jet book
    // must match.
    ASSERT_TRUE(writeContentDatabase(folder.file("ours.db"), b.pages, b.items, b.audio));
    const LoadedBook ours = loadWithoutCorrections(folder.file("ours.db"));

    for (const bool encrypt : {false, true}) {
        SCOPED_TRACE(encrypt ? "enciphered pages" : "plain pages");
        const QString path = folder.file(encrypt ? "enc.mdb" : "plain.mdb");
        ASSERT_TRUE(writeJetBook(path, b.pages, b.items, b.audio, jetBookOptions(encrypt)));
        expectReadableByMdbTools(path, {"书页", "书页项目", "单元音频"},
                                 {"这是一只猫。一", "café – mixed ünïcode 汉字 text", "可以选择",
                                  QString::fromLatin1(b.pages[1].ownAudio.toByteArray().toHex().toUpper().left(64))});

        LoadedBook jet = loadWithoutCorrections(path);
        // expectSameSets moves the cursors of both sets, so each round walks a fresh copy of the
        // reference.
        LoadedBook copy = ours;
        expectSameSets(jet.pages, copy.pages, "pages");
        expectSameSets(jet.items, copy.items, "items");
        expectSameSets(jet.audio, copy.audio, "audio");

        // And against the rows written, not only against the other reader.
        jet.pages.moveFirst();
        EXPECT_EQ(jet.pages.value("书页号").toString(), "2"); // 顺序 1 first
        // Page "2" was written with a null 起始页数, and it must stay null.
        EXPECT_FALSE(jet.pages.value("起始页数").isValid());
        jet.pages.moveLast();
        // The last page by order is page "1", whose 3 MB picture must be read back whole through
        // its chain of pages.
        EXPECT_EQ(jet.pages.value("书页图").toByteArray(), b.pages[0].picture.toByteArray());
        jet.items.moveFirst();
        ASSERT_TRUE(jet.items.find("ID=1"));
        // 音频起点 stays a single-precision float, so it equals 0.1f exactly; a double 0.1 would not.
        EXPECT_EQ(jet.items.value("音频起点").typeId(), QMetaType::Float);
        EXPECT_EQ(jet.items.value("音频起点").toFloat(), 0.1f);
        EXPECT_EQ(jet.items.value("英文").toString(), b.items[0].english.toString());
        jet.items.moveFirst();
        // Items 2 and 5 have neither usable audio times nor a jump, so the loader leaves them out.
        EXPECT_FALSE(jet.items.find("ID=2"));
        jet.items.moveFirst();
        EXPECT_FALSE(jet.items.find("ID=5"));
        jet.items.moveFirst();
        ASSERT_TRUE(jet.items.find("ID=3"));
        // Item 3 was written with a null English text, and it must stay null.
        EXPECT_FALSE(jet.items.value("英文").isValid());
        jet.audio.moveFirst();
        // The first audio row is U1, the 5 MB one.
        EXPECT_EQ(jet.audio.value("单元音频").toByteArray(), b.audio[0].bytes.toByteArray());
    }
}

TEST_F(JetBookTest, NumbersOfEveryWidthAndDecimalsReadExactly)
{
    // One table with a column of each numeric type plus a date-time; the values show m holding two
    // decimal places and w none.
    JetTable t;
    t.name = "数";
    t.columns = {{"b", JetType::Byte},   {"i", JetType::Integer}, {"l", JetType::Long},
                 {"s", JetType::Single}, {"d", JetType::Double},  {"m", JetType::Decimal, false, 18, 2},
                 {"w", JetType::Decimal, false, 28, 0}, {"t", JetType::DateTime}};
    struct Case
    {
        QVariantList values;
        QVariantList expected;
        QString exported; // the decimal as mdb-export prints it
    };
    // Rows one and two hold extreme values of each width, with decimals given as strings and
    // expected back as numbers; the third row holds only nulls.
    const std::vector<Case> cases = {
        {{255, -32768, 2147483647, 3.4e38f, 0.1, "-12345678901234.56", "42", 45000.25},
         {255, -32768, 2147483647, double(3.4e38f), 0.1, -12345678901234.56, 42, 45000.25},
         "-12345678901234.56"},
        {{0, 32767, -2147483647 - 1, -1.5f, -1e-300, "0.05", "-9000000000000000000", 0.0},
         {0, 32767, -2147483647LL - 1, -1.5, -1e-300, 0.05, -9000000000000000000LL, 0.0},
         "0.05"},
        {{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
         {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
         {}},
    };
    for (const Case &c : cases)
        t.rows.push_back(c.values);
    const QString path = folder.file("numbers.mdb");
    ASSERT_TRUE(writeJetDatabase(path, {t}));
    QStringList exported;
    for (const Case &c : cases) {
        if (!c.exported.isEmpty())
            exported << c.exported;
    }
    // Only the non-null decimals are looked for in the mdb-export output.
    expectReadableByMdbTools(path, {"数"}, exported);

    JetDb db;
    ASSERT_TRUE(db.open(path, {})) << qPrintable(db.lastError());
    std::optional<RecordSet> rs = db.readTable("数", {});
    ASSERT_TRUE(rs) << qPrintable(db.lastError());
    ASSERT_EQ(rs->recordCount(), static_cast<int>(cases.size()));
    const QStringList names = {"b", "i", "l", "s", "d", "m", "w", "t"};
    rs->moveFirst();
    for (size_t row = 0; row < cases.size(); ++row, rs->moveNext()) {
        for (int col = 0; col < names.size(); ++col) {
            const QVariant got = rs->value(names[col]);
            EXPECT_TRUE(sameValue(got, cases[row].expected[col]))
                << "row " << row << " " << qPrintable(names[col]) << ": " << qPrintable(got.toString());
        }
    }
    rs->moveFirst();
    EXPECT_EQ(rs->value("w").typeId(), QMetaType::LongLong); // a whole decimal stays whole
}

TEST_F(JetBookTest, OleObjectWrappersAreUnwrappedToTheFileTheyCarry)
{
    // A PNG signature followed by patterned bytes, so a wrapped copy can be told from the bare
    // file.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + patterned(9000, 5);
    struct Case
    {
        const char *what;
        QByteArray stored;
    };
    // The same picture stored bare, inside an OLE package carrying a file name, and as another
    // class's native data; each must load as the bare bytes.
    const std::vector<Case> cases = {
        {"bare file", png},
        {"package", oleWrapped(png, "Package", "page1.png")},
        {"another class's native data", oleWrapped(png, "Paint.Picture")},
    };
    Book b = sampleBook();
    // Only the first page is kept, as a template for the three pages written.
    b.pages.resize(1);
    std::vector<PageRow> pages;
    for (size_t i = 0; i < cases.size(); ++i) {
        PageRow p = b.pages[0];
        p.key = QString::number(i);
        p.order = static_cast<int>(i);
        p.picture = cases[i].stored;
        pages.push_back(p);
    }
    const QString path = folder.file("ole.mdb");
    ASSERT_TRUE(writeJetBook(path, pages, b.items, b.audio, jetBookOptions()));
    // The first 16 bytes of the package wrapper show that mdb-export sees the stored wrapper, not
    // the file inside it.
    expectReadableByMdbTools(path, {"书页"}, {QString::fromLatin1(cases[1].stored.left(16).toHex().toUpper())});
    LoadedBook jet = loadWithoutCorrections(path);
    // The pages load in order 0, 1, 2, the same order as the cases.
    jet.pages.moveFirst();
    for (const Case &c : cases) {
        ASSERT_FALSE(jet.pages.eof());
        EXPECT_EQ(jet.pages.value("书页图").toByteArray(), png) << c.what;
        jet.pages.moveNext();
    }
}

TEST_F(JetBookTest, AJetCorrectionFileIsLaidOverTheItems)
{
    const Book b = sampleBook();
    const QString path = folder.file("book.mdb");
    ASSERT_TRUE(writeJetBook(path, b.pages, b.items, b.audio, jetBookOptions()));
    CorrectionRow fix;
    fix.id = 1;
    fix.page = "1";
    fix.english = QStringLiteral("It is a dog.");
    fix.chinese = QVariant(); // a null replaces the item's text
    // The numbers set here replace the item's; those left unset keep the item's, as 坐标上 and 音频终点
    // show below.
    fix.left = 4321;
    fix.start = 0.5;
    CorrectionRow elsewhere = fix;
    elsewhere.page = "2"; // the same ID on another page changes nothing
    elsewhere.english = QStringLiteral("wrong");
    const QString xue = folder.file("korvana.xue");
    ASSERT_TRUE(writeJetCorrections(xue, {fix, elsewhere}, jetCorrectionOptions()));
    expectReadableByMdbTools(xue, {"书页项目"}, {"It is a dog."});

    mdlDataBase::LoadOptions options;
    options.correctionsFile = xue;
    ASSERT_TRUE(mdlDataBase::DaKaiShuJuKu(path, options));
    mdlDataBase::GuanBiShuJuKu();
    RecordSet &items = rsShuYeXiangMu();
    ASSERT_TRUE(items.find("ID=1"));
    EXPECT_EQ(items.value("英文").toString(), "It is a dog.");
    // The correction's null Chinese replaces the item's text.
    EXPECT_FALSE(items.value("中文描述").isValid());
    EXPECT_EQ(items.value("坐标左").toLongLong(), 4321);
    EXPECT_EQ(items.value("坐标上").toLongLong(), b.items[0].top.toLongLong());
    EXPECT_EQ(items.value("音频起点").toFloat(), 0.5f);
    EXPECT_EQ(items.value("音频终点").toFloat(), 2.75f);
}

// A Jet book of another shape or a damaged one never loads in part, and says why.
TEST_F(JetBookTest, BadJetFilesFailWholeWithTheReason)
{
    const Book b = sampleBook();
    const QString good = folder.file("good.mdb");
    ASSERT_TRUE(writeJetBook(good, b.pages, b.items, b.audio, jetBookOptions()));
    QFile gf(good);
    ASSERT_TRUE(gf.open(QIODevice::ReadOnly));
    const QByteArray whole = gf.readAll();
    gf.close();

    // Writes a minimal three-table book with one page and one audio row after change has altered
    // its tables, and returns the path.
    const auto withTables = [&](const QString &name, const std::function<void(std::vector<JetTable> &)> &change) {
        JetTable p = jetPagesTable(), i = jetItemsTable(), a = jetUnitAudioTable();
        p.rows.push_back({"1", 1, QByteArray("pic"), QVariant(), QVariant(), 1, 1, 0, 0, 10, 10});
        a.rows.push_back({"U1", QByteArray("audio")});
        std::vector<JetTable> tables = {p, i, a};
        change(tables);
        const QString path = folder.file(name);
        EXPECT_TRUE(writeJetDatabase(path, tables, jetBookOptions()));
        return path;
    };
    const auto withBytes = [&](const QString &name, const QByteArray &bytes) {
        const QString path = folder.file(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    };
    // The same book with plain pages, patched where the library would walk off its data.
    const QString plainGood = folder.file("plain.mdb");
    ASSERT_TRUE(writeJetBook(plainGood, b.pages, b.items, b.audio, jetBookOptions(false)));
    QFile pf(plainGood);
    ASSERT_TRUE(pf.open(QIODevice::ReadOnly));
    const QByteArray plainWhole = pf.readAll();
    pf.close();
    // Patches a copy of the plain-page book and writes it under name.
    const auto patched = [&](const QString &name, const std::function<void(QByteArray &)> &patch) {
        QByteArray bytes = plainWhole;
        patch(bytes);
        const QString path = folder.file(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    };
    // Writes v as two little-endian bytes.
    const auto put16 = [](QByteArray &file, qsizetype at, int v) {
        file[at] = char(v & 0xFF);
        file[at + 1] = char((v >> 8) & 0xFF);
    };
    // The writer keeps every table's usage maps as rows of page 3 (two per table, the
    // catalogue's first), the catalogue's definition on page 2 and the first user table's on
    // page 4. An empty row there is a page map of no bytes, which the library itself would
    // read past.
    const auto emptyMap = [&](int row, bool catalogue) {
        // The row offsets of page 3 start at byte 14. Giving a row the previous row's offset, or
        // the page end 4096 for row 0, leaves it zero bytes long.
        return [&, row, catalogue](QByteArray &file) {
            const qsizetype page = 3 * 4096;
            // Only the low 13 bits are taken as the offset.
            const auto at16 = [&](qsizetype at) { return (uchar(file[at]) | (uchar(file[at + 1]) << 8)) & 0x1FFF; };
            put16(file, page + 14 + 2 * row, row == 0 ? 4096 : at16(page + 14 + 2 * (row - 1)));
            if (catalogue) { // the catalogue's usage map pointer at offset 55 of its definition
                // Points the catalogue's map at row row of page 3: the row in the low byte, the
                // page above it.
                put16(file, 2 * 4096 + 55, (3 << 8) | row);
                put16(file, 2 * 4096 + 57, 0);
            }
        };
    };

    // Two header edits of the good file: a byte of 0 at 0x14 must be reported as Jet 3.0, and the
    // ACE text with a byte of 2 as Access 2007.
    QByteArray jet3 = whole, ace = whole;
    jet3[0x14] = 0;
    ace.replace(4, 15, "Standard ACE DB");
    ace[0x14] = 2;
    JetOptions otherPassword = jetBookOptions();
    otherPassword.password = "not the content password";

    struct Case
    {
        const char *what;
        QString path;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"a table missing",
         withTables("notable.mdb", [](auto &t) { t.erase(t.begin() + 2); }), "the table 单元音频 is missing"},
        {"a field missing",
         withTables("nofield.mdb",
                    [](auto &t) {
                        // Drops the last column of 书页, 坐标高, together with its value in the one
                        // row.
                        t[0].columns.pop_back();
                        t[0].rows[0].pop_back();
                    }),
         "the field 书页.坐标高 is missing"},
        {"a field of another type",
         withTables("othertype.mdb", [](auto &t) { t[0].columns[2].type = JetType::Text; }),
         "the field 书页.书页图 is not long binary"},
        {"a field of a type the book never uses",
         withTables("datetype.mdb", [](auto &t) { t[0].columns[1].type = JetType::DateTime; }),
         "the field 书页.顺序 is not number"},
        {"cut inside a page", withBytes("cut1.mdb", whole.left(whole.size() - 1000)), "cut short"},
        {"cut at a page boundary", withBytes("cut2.mdb", whole.left(whole.size() / 4096 / 2 * 4096)), "damaged"},
        {"a catalogue whose page map is empty", patched("catalogmap.mdb", emptyMap(1, true)),
         "catalogue of the Jet database is damaged"},
        {"a table whose page map is empty", patched("tablemap.mdb", emptyMap(2, false)),
         "page map of table 书页 is damaged"},
        {"a table claiming four billion rows",
         patched("rows.mdb",
                 [&](QByteArray &file) {
                     // Sets the 32-bit row count at offset 16 of the first user table's definition
                     // page to 0xF6000000, above four billion.
                     put16(file, 4 * 4096 + 16, 0);
                     put16(file, 4 * 4096 + 18, 0xF600);
                 }),
         "damaged"},
        {"a Jet 3.0 file", withBytes("jet3.mdb", jet3), "Jet 3.0"},
        {"an Access 2007 file", withBytes("book.accdb", ace), "Access 2007"},
        {"another database password",
         [&] {
             const QString path = folder.file("password.mdb");
             EXPECT_TRUE(writeJetBook(path, b.pages, b.items, b.audio, otherPassword));
             return path;
         }(),
         "another database password"},
    };
    // Each bad file must fail the load, leave all three sets closed, and give an error containing
    // its reason.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        mdlDataBase::LoadOptions options;
        options.correctionsFile = QString();
        EXPECT_FALSE(mdlDataBase::DaKaiShuJuKu(c.path, options));
        mdlDataBase::GuanBiShuJuKu();
        EXPECT_FALSE(rsShuYe().isOpen());
        EXPECT_FALSE(rsShuYeXiangMu().isOpen());
        EXPECT_FALSE(rsDanYuanYinPin().isOpen());
        EXPECT_TRUE(mdlDataBase::LastLoadError().contains(c.reason)) << qPrintable(mdlDataBase::LastLoadError());
    }
}

TEST_F(JetBookTest, AProtectedJetBookLoadsUnderOurKeyAndAnotherKeyIsNamedAsTheReason)
{
    const Book b = sampleBook();
    const QString plain = folder.file("book.mdb");
    ASSERT_TRUE(writeJetBook(plain, b.pages, b.items, b.audio, jetBookOptions()));
    expectReadableByMdbTools(plain, {"书页"}, {});
    struct Case
    {
        const char *what;
        QString keyText;
        bool loads;
    };
    const std::vector<Case> cases = {{"our key", mdlDesA::ContentKeyText(), true},
                                     {"another key", QStringLiteral("someone else's key"), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The file name ends in 1 or 0, so the two cases do not share a file.
        const QString sealed = folder.file(QStringLiteral("korvana-%1.dat").arg(c.loads));
        // Mode 1 enciphers the plain book into sealed under the given key, and the call returns
        // the output path.
        ASSERT_EQ(mdlDesA::CipherFile(plain, mdlDesA::TextToHex(c.keyText), 1, mdlDesA::kContentSizeFactor, sealed),
                  sealed);
        mdlDataBase::LoadOptions options;
        options.correctionsFile = QString();
        // Under another key the load must fail and name that as the reason.
        EXPECT_EQ(mdlDataBase::LoadContentFile(sealed, options), c.loads);
        if (c.loads) {
            rsShuYe().moveLast();
            EXPECT_EQ(rsShuYe().value("书页图").toByteArray(), b.pages[0].picture.toByteArray());
        } else {
            EXPECT_FALSE(rsShuYe().isOpen());
            EXPECT_TRUE(mdlDataBase::LastLoadError().contains("another key")) << qPrintable(mdlDataBase::LastLoadError());
        }
    }
}

// The rows of our correction file as the sqlcipher command-line tool reads them.
QStringList sqlcipherRows(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("sqlcipher"), {path});
    p.write(QStringLiteral("PRAGMA key = '%1';\nSELECT ID, 书页号, 原英文, 原中文描述, 英文, 中文描述, 坐标左, 音频起点 "
                           "FROM 书页项目 ORDER BY ID;\n")
                .arg(QString::fromLatin1(korvana::passwords::kCorrections))
                .toUtf8());
    p.closeWriteChannel();
    // On a timeout or a nonzero exit the error text becomes the only row, so the comparison fails
    // and shows it.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("sqlcipher failed: ") + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST_F(JetBookTest, TheFirstSaveKeepsTheJetCorrectionsAsideAndCarriesEveryRowIntoOurFile)
{
    struct Case
    {
        const char *what;
        qlonglong id;
        QString page;
        QStringList expected; // ID|书页号|原英文|原中文描述|英文|中文描述|坐标左|音频起点, by ID
    };
    // Both Jet rows are carried over. Row 2's nulls print as empty fields and its null numbers as
    // 0. Saving item 1 keeps the Jet file's originals, replaces its texts and zeroes its numbers;
    // a new item adds a third row.
    const std::vector<Case> cases = {
        {"a new item", 3, "2",
         {"1|1|A cat.|一只猫|A dog.|一只狗|120|0.5", "2|10||||空|0|0.0", "3|2|orig|原|new|新|0|0.0"}},
        {"an item the Jet file held", 1, "1",
         {"1|1|A cat.|一只猫|new|新|0|0.0", "2|10||||空|0|0.0"}},
    };
    // The fake clock fixes the time part of the aside name.
    korvana::FakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    korvana::setClock(&clock);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        JetTable t = jetCorrectionsTable();
        t.rows.push_back({1, "1", "A cat.", "一只猫", "A dog.", "一只狗", 120, 0, 0, 0, 0.5f, 0});
        t.rows.push_back({2, "10", QVariant(), QVariant(), QString(""), "空", QVariant(), QVariant(), QVariant(),
                          QVariant(), QVariant(), QVariant()});
        const QString xue = dir.file("korvana.xue");
        ASSERT_TRUE(writeJetDatabase(xue, {t}, jetCorrectionOptions()));
        expectReadableByMdbTools(xue, {"书页项目"}, {"一只狗", "空"});
        QFile jet(xue);
        ASSERT_TRUE(jet.open(QIODevice::ReadOnly));
        const QByteArray jetBytes = jet.readAll();
        jet.close();

        korvana::CorrectionStore store(xue);
        korvana::Correction held;
        // Before any save the store reads the Jet file as it is.
        ASSERT_EQ(store.find(1, "1", &held), korvana::CorrectionStore::Result::Done);
        EXPECT_EQ(held.english.toString(), "A dog.");
        EXPECT_EQ(held.originalChinese.toString(), "一只猫");

        ASSERT_EQ(store.save(c.id, c.page, "new", "新", "orig", "原"), korvana::CorrectionStore::Result::Done);
        // The Jet file is kept byte for byte under its name plus ".jet-" and the clock's time, and
        // a file in the program's own format takes its name.
        const QString aside = xue + ".jet-20260304-050607";
        EXPECT_EQ(store.movedAsideTo(), aside);
        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), jetBytes);
        EXPECT_EQ(korvana::databaseKind(xue), korvana::DatabaseKind::SqlCipher);
        EXPECT_EQ(sqlcipherRows(xue), c.expected);

        // The next save works on our file and moves nothing more.
        ASSERT_EQ(store.save(c.id, c.page, "newer", "新", "x", "y"), korvana::CorrectionStore::Result::Done);
        EXPECT_TRUE(store.movedAsideTo().isEmpty());
    }
    // Puts the real clock back for later tests.
    korvana::setClock(nullptr);
}

} // namespace
