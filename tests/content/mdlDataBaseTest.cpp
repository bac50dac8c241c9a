/*
 * Tests the book loader in mdlDataBase. Content databases and correction files are built with the
 * BookFixture writers, opened with DaKaiShuJuKu or OpenProtectedBook, and checked through the
 * three module-wide record sets rsShuYe (pages), rsShuYeXiangMu (items) and rsDanYuanYinPin (unit
 * tracks). The tests cover which rows load and in what order, how a corrections file overlays
 * items, and how damaged, partial or enciphered files fail or load partway. They also cover
 * clamping of out-of-range numbers, wiping of .tmp files on close, the choice of a page's audio,
 * and BaoCunErJinZhi's file writes. Because the sets are shared state, BookLoad resets the book
 * around each test, and the case loops call GuanBiShuJuKu between loads.
 */
#include "content/mdlDataBase.h"
#include "content/BookSchema.h"
#include "content/mdlDesA.h"

#include "BookFixture.h"
#include "TestFolder.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace korvana::test;
using korvana::RecordSet;
using mdlDataBase::rsDanYuanYinPin;
using mdlDataBase::rsShuYe;
using mdlDataBase::rsShuYeXiangMu;

namespace {

// Fills only the key, the order and the page range; every other field keeps PageRow's default.
PageRow page(const QString &key, int order, int first, int last)
{
    PageRow p;
    p.key = key;
    p.order = order;
    p.firstPage = first;
    p.lastPage = last;
    return p;
}

std::vector<PageRow> samplePages()
{
    // The order values 2, 1, 3 make a load sorted by order give the keys 2, 1, 3. Pages 1 and 2
    // share unit track U1. Page 3 has no unit key, but it has its own audio and a 200000-byte
    // picture.
    PageRow p1 = page("1", 2, 1, 1), p2 = page("2", 1, 0, 0), p3 = page("3", 3, 2, 3);
    p1.unitAudioKey = p2.unitAudioKey = "U1";
    p3.ownAudio = QByteArray("own audio");
    p3.picture = QByteArray(200000, 'p'); // large enough that a cut file loses it
    return {p1, p2, p3};
}

// start and end are QVariant so that a test can pass a null.
ItemRow item(qlonglong id, const QString &page, const QVariant &start, const QVariant &end)
{
    ItemRow i;
    i.id = id;
    i.page = page;
    i.start = start;
    i.end = end;
    return i;
}

std::vector<ItemRow> sampleItems()
{
    // Items 10 and 11 sit on page 1, items 12 and 13 on page 2, and items 14 to 16 on page 3. Item
    // 12 has null times and item 13 starts at 0.0, which keeps both out of the load. Item 11 also
    // starts at 0.0, but it gets a jump action below.
    std::vector<ItemRow> items = {
        item(10, "1", 1.25, 2.5),          item(11, "1", 0.0, 0.0),   item(12, "2", QVariant(), QVariant()),
        item(13, "2", 0.0, 3.0),           item(14, "3", 0.1, 0.7),   item(15, "3", 4.0, 5.0),
        item(16, "3", 5.0, 6.0),
    };
    items[1].action = "跳转书页";
    items[1].jumpTo = 2;
    items[5].english = items[5].chinese = QVariant(); // every nullable field null
    items[6].group = 4;
    return items;
}

// Every correction gets the Chinese text "中"; tests override it where they need a null or another
// text.
CorrectionRow correction(const QVariant &id, const QString &page, const QVariant &english)
{
    CorrectionRow c;
    c.id = id;
    c.page = page;
    c.english = english;
    c.chinese = QStringLiteral("中");
    return c;
}

std::vector<AudioRow> sampleAudio()
{
    // No page refers to U2, yet it still loads.
    return {{"U1", QByteArray("unit one")}, {"U2", QByteArray("unit two")}};
}

QList<int> pageKeysInOrder()
{
    QList<int> keys;
    // This moves the shared cursor of rsShuYe, so callers that find a row afterwards call
    // moveFirst first.
    for (rsShuYe().moveFirst(); !rsShuYe().eof(); rsShuYe().moveNext())
        keys << rsShuYe().value("书页号").toInt();
    return keys;
}

QList<int> itemIds()
{
    QList<int> ids;
    RecordSet &rs = rsShuYeXiangMu();
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        ids << rs.value("ID").toInt();
    return ids;
}

QVariant itemField(int id, const char *field)
{
    // Searches from the first row and leaves the cursor on the match. A missing item gives the
    // text "<missing>", which differs from a null and from every expected value, so a vanished
    // item fails its check instead of passing as a null.
    RecordSet &rs = rsShuYeXiangMu();
    rs.moveFirst();
    if (!rs.find(QStringLiteral("ID=%1").arg(id)))
        return QStringLiteral("<missing>");
    return rs.value(field);
}

class BookLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The book is module-wide state, so it is cleared before the fixture writes or opens
        // anything.
        mdlDataBase::resetBook();
        content = folder.file("content.db");
        ASSERT_TRUE(writeContentDatabase(content, samplePages(), sampleItems(), sampleAudio()));
    }
    void TearDown() override
    {
        // Closes and then resets, so a failing test does not leave an open book for the next test.
        mdlDataBase::GuanBiShuJuKu();
        mdlDataBase::resetBook();
    }

    TestFolder folder;
    QString content;
};

} // namespace

TEST_F(BookLoad, LoadsPagesInOrderAndOnlyItemsWithAudioOrJump)
{
    QStringList captions;
    mdlDataBase::LoadOptions options;
    // Collects each progress caption so the number and order of the load steps can be checked.
    options.progress = [&](const QString &c) { captions << c; };
    ASSERT_TRUE(mdlDataBase::DaKaiShuJuKu(content, options));

    // There are four steps, each caption one dot longer than the last.
    EXPECT_EQ(captions, (QStringList{"·", "··", "···", "····"}));
    EXPECT_EQ(pageKeysInOrder(), (QList<int>{2, 1, 3}));
    // 11 jumps without audio: loaded; 12 has null audio, 13 a zero start: not loaded.
    EXPECT_EQ(itemIds(), (QList<int>{10, 11, 14, 15, 16}));
    // The sets are left with no filter and no sort after the load, so later finds see every loaded
    // row.
    EXPECT_EQ(rsShuYeXiangMu().filter(), "");
    EXPECT_EQ(rsShuYeXiangMu().sort(), "");
    // Both tracks load, including U2, which no page uses.
    EXPECT_EQ(rsDanYuanYinPin().recordCount(), 2);

    // Stretches read back as single precision.
    EXPECT_EQ(itemField(14, "音频起点").typeId(), QMetaType::Float);
    // The stored doubles 0.1 and 2.5 compare equal to their float forms, so the values went
    // through a float.
    EXPECT_EQ(itemField(14, "音频起点").toFloat(), 0.1f);
    EXPECT_EQ(itemField(10, "音频终点").toFloat(), 2.5f);

    // Nulls stay nulls; blobs come whole.
    EXPECT_FALSE(itemField(15, "英文").isValid());
    EXPECT_FALSE(itemField(15, "关联序号").isValid());
    EXPECT_EQ(itemField(16, "关联序号").toInt(), 4);
    rsShuYe().moveFirst();
    ASSERT_TRUE(rsShuYe().find("书页号='3'"));
    // The whole 200000-byte picture is present.
    EXPECT_EQ(rsShuYe().value("书页图").toByteArray().size(), 200000);
    EXPECT_EQ(rsShuYe().value("音频").toByteArray(), "own audio");
    // Page 3 has no unit key in the fixture, so this field is null.
    EXPECT_FALSE(rsShuYe().value("单元音频号").isValid());
    rsDanYuanYinPin().moveFirst();
    ASSERT_TRUE(rsDanYuanYinPin().find("单元音频号='U1'"));
    EXPECT_EQ(rsDanYuanYinPin().value("单元音频").toByteArray(), "unit one");

    // Items can be edited in memory; pages and tracks cannot.
    EXPECT_FALSE(rsShuYe().setValue("书页号", "x"));
    EXPECT_FALSE(rsDanYuanYinPin().setValue("单元音频号", "x"));
    rsShuYeXiangMu().moveFirst();
    EXPECT_TRUE(rsShuYeXiangMu().setValue("英文", "edited"));
}

TEST_F(BookLoad, CorrectionsFollowTheOverlayRules)
{
    // Each row probes one rule. Row 10 is a normal overlay; 11 targets an item that loaded only
    // for its jump; 12 targets an item that was not loaded; 99 matches no item; 14 names a page
    // other than its item's; one row has no id; and 16 has a null number.
    std::vector<CorrectionRow> rows = {
        correction(10, "1", "Hi!"),          correction(11, "1", ""),
        correction(12, "2", "not loaded"),  correction(99, "1", "unknown id"),
        correction(14, "9", "wrong page"),  correction(QVariant(), "3", "no id"),
        correction(16, "3", QVariant()),
    };
    rows[0].chinese = QVariant();
    rows[0].top = 555;
    rows[0].end = 9.75;
    rows[1].chinese = "跳";
    rows[1].left = 7;
    rows[1].start = 0.5;
    rows[6].chinese = "新";
    rows[6].left = QVariant();
    // Written beside content.db as korvana.xue, where DaKaiShuJuKu finds it without being given
    // any options.
    ASSERT_TRUE(writeCorrections(folder.file("korvana.xue"), rows));
    ASSERT_TRUE(mdlDataBase::DaKaiShuJuKu(content));

    struct Expect
    {
        int id;
        const char *field;
        QVariant value;
    };
    // The values 100 and "Hello." are the fixture's item defaults.
    const Expect expected[] = {
        {10, "坐标左", 100},         // 0 keeps the content's value
        {10, "坐标上", 555},         // a non-zero number replaces it
        {10, "音频起点", 1.25f},
        {10, "音频终点", 9.75f},
        {10, "英文", "Hi!"},         // texts always replace
        {10, "中文描述", QVariant()}, // ... a null too
        {11, "坐标左", 7},
        {11, "英文", ""},            // ... and an empty one
        {11, "中文描述", "跳"},
        {11, "音频起点", 0.5f},
        {14, "英文", "Hello."},      // a correction for another page changes nothing
        {15, "英文", QVariant()},
        {16, "坐标左", 100},         // a null number keeps the value
        {16, "英文", QVariant()},
        {16, "中文描述", "新"},
    };
    for (const Expect &e : expected) {
        const QVariant v = itemField(e.id, e.field);
        // Null and empty text are told apart by validity first; only after that is the text
        // compared.
        EXPECT_EQ(v.isValid(), e.value.isValid()) << e.id << " " << e.field;
        if (e.value.isValid()) {
            EXPECT_EQ(v.toString(), e.value.toString()) << e.id << " " << e.field;
        }
    }
    EXPECT_EQ(itemIds(), (QList<int>{10, 11, 14, 15, 16})) << "no item appears or vanishes";
    EXPECT_EQ(rsShuYeXiangMu().filter(), "");
    EXPECT_EQ(rsShuYeXiangMu().sort(), "");
}

TEST_F(BookLoad, ABadCorrectionFileOnlyMeansNoCorrections)
{
    // In each case the file is prepared, and the load must then succeed and match content.db
    // alone. Item 10 keeps "Hello." and a top of 200, not the correction's "Hi!" and 555.
    const QString xue = folder.file("korvana.xue");
    std::vector<CorrectionRow> rows = {correction(10, "1", "Hi!")};
    rows[0].top = 555;
    struct Case
    {
        const char *name;
        std::function<bool()> make;
    };
    const Case cases[] = {
        {"missing", [&] { return !QFile::exists(xue) || QFile::remove(xue); }},
        {"keyed differently", [&] { return writeCorrections(xue, rows, "another password"); }},
        {"random bytes",
         [&] {
             QByteArray junk(8192, '\0');
             for (char &c : junk)
                 c = static_cast<char>(QRandomGenerator::global()->bounded(256));
             return writeFile(xue, junk);
         }},
        {"cut short",
         [&] {
             // This is a valid correction file cut to its first 1500 bytes.
             if (!writeCorrections(xue, rows))
                 return false;
             QFile f(xue);
             return f.open(QIODevice::ReadWrite) && f.resize(1500);
         }},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(c.make()) << c.name;
        ASSERT_TRUE(mdlDataBase::DaKaiShuJuKu(content)) << c.name;
        EXPECT_EQ(itemField(10, "英文").toString(), "Hello.") << c.name;
        EXPECT_EQ(itemField(10, "坐标上").toInt(), 200) << c.name;
        EXPECT_EQ(itemIds(), (QList<int>{10, 11, 14, 15, 16})) << c.name;
        EXPECT_EQ(rsShuYe().recordCount(), 3) << c.name;
        // Closes between cases so that each load starts with no book.
        mdlDataBase::GuanBiShuJuKu();
    }
}

TEST_F(BookLoad, BadContentFilesDoNotOpenTheBook)
{
    QFile good(content);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    // These bytes are kept to build the cut cases.
    const QByteArray bytes = good.readAll();
    good.close();
    QByteArray random(64 * 1024, '\0');
    for (char &c : random)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));

    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // Each of these must be refused: an empty file, a zero-filled one, random bytes, half the
    // file, and its first 1024 bytes.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"zero-filled", QByteArray(64 * 1024, '\0')},
        {"random", random},
        {"cut in half", bytes.left(bytes.size() / 2)},
        {"first page only", bytes.left(1024)},
    };
    for (const Case &c : cases) {
        const QString path = folder.file("bad.db");
        ASSERT_TRUE(writeFile(path, c.bytes));
        EXPECT_FALSE(mdlDataBase::DaKaiShuJuKu(path)) << c.name;
        // A refused load leaves the page set closed rather than holding the previous book.
        EXPECT_FALSE(rsShuYe().isOpen()) << c.name;
        // The database's own reason, for the damaged-book notice.
        EXPECT_FALSE(mdlDataBase::LastLoadError().isEmpty()) << c.name;
        mdlDataBase::GuanBiShuJuKu();
    }
    // A path with no file behind it is refused too.
    EXPECT_FALSE(mdlDataBase::DaKaiShuJuKu(folder.file("no such file.db")));

    // A database keyed with another password.
    ASSERT_TRUE(writeCorrections(folder.file("other.db"), {}));
    // writeCorrections keys this file with the corrections password, so the content loader cannot
    // open it.
    EXPECT_FALSE(mdlDataBase::DaKaiShuJuKu(folder.file("other.db")));
}

TEST_F(BookLoad, NumbersBeyondWhatAPageCanHoldAreClampedAtTheLoad)
{
    std::vector<ItemRow> items = {item(1, "1", 1.0, 2.0), item(2, "1", -5e30, 9e30), item(3, "1", 1.0, 2.0)};
    items[0].left = 4e12;
    items[0].top = -4e12;
    // The text "1e300" is read as a number and clamped like any other number.
    items[0].width = QStringLiteral("1e300"); // a number stored as text
    items[0].group = 9'000'000'000'000LL;      // keys are compared, never clamped
    items[1].action = "跳转书页";
    items[1].jumpTo = 1e15;
    items[2].left = 123;
    std::vector<PageRow> pages = {page("1", 1, 1, 1)};
    // The page's right edge of 2000000000 shows up below, clamped, as 坐标宽.
    pages[0].right = 2'000'000'000;
    ASSERT_TRUE(writeContentDatabase(content, pages, items, {}));
    // A correction cannot bring them back.
    CorrectionRow c = correction(3, "1", "Hi.");
    // The correction's width of 1e300 is clamped after the overlay, so it lands on kMaxTwips.
    c.width = 1e300;
    ASSERT_TRUE(writeCorrections(folder.file("korvana.xue"), {c}));
    mdlDataBase::LoadOptions options;
    // Passed explicitly here; the other tests use the default location beside the content.
    options.correctionsFile = folder.file("korvana.xue");
    ASSERT_TRUE(mdlDataBase::DaKaiShuJuKu(content, options));

    using korvana::schema::kMaxTwips;
    EXPECT_EQ(itemField(1, "坐标左").toDouble(), kMaxTwips);
    EXPECT_EQ(itemField(1, "坐标上").toDouble(), -kMaxTwips);
    EXPECT_EQ(itemField(1, "坐标宽").toDouble(), kMaxTwips);
    EXPECT_EQ(itemField(1, "关联序号").toLongLong(), 9'000'000'000'000LL);
    EXPECT_EQ(itemField(2, "跳转页数").toDouble(), korvana::schema::kMaxPageNumber);
    // The times are clamped to ±kMaxSeconds before they become float, so the check compares
    // against the float of the limit.
    EXPECT_EQ(itemField(2, "音频起点").toFloat(), static_cast<float>(-korvana::schema::kMaxSeconds));
    EXPECT_EQ(itemField(2, "音频终点").toFloat(), static_cast<float>(korvana::schema::kMaxSeconds));
    // Item 3's left of 123 is in range and passes unchanged.
    EXPECT_EQ(itemField(3, "坐标左").toDouble(), 123.0);
    EXPECT_EQ(itemField(3, "坐标宽").toDouble(), kMaxTwips);
    rsShuYe().moveFirst();
    EXPECT_EQ(rsShuYe().value("坐标宽").toDouble(), kMaxTwips);
    // The fixture's page height of 16000 is in range and stays unchanged.
    EXPECT_EQ(rsShuYe().value("坐标高").toDouble(), 16000.0);
}

TEST_F(BookLoad, AMissingTableLeavesOnlyItsSetClosed)
{
    struct Case
    {
        const char *table;
        bool pages, items, audio;
    };
    // Each case drops one table. DaKaiShuJuKu's result follows the page set only, so without
    // either of the other two tables it still returns true.
    const Case cases[] = {
        {"书页", false, true, true},
        {"书页项目", true, false, true},
        {"单元音频", true, true, false},
    };
    for (const Case &c : cases) {
        const QString path = folder.file("partial.db");
        ASSERT_TRUE(writeContentDatabase(path, samplePages(), sampleItems(), sampleAudio(), {c.table}));
        EXPECT_EQ(mdlDataBase::DaKaiShuJuKu(path), c.pages) << c.table;
        EXPECT_EQ(rsShuYe().isOpen(), c.pages) << c.table;
        EXPECT_EQ(rsShuYeXiangMu().isOpen(), c.items) << c.table;
        EXPECT_EQ(rsDanYuanYinPin().isOpen(), c.audio) << c.table;
        // Closes between cases, because the same path is rewritten each time.
        mdlDataBase::GuanBiShuJuKu();
    }
}

TEST_F(BookLoad, ClosingWipesAndDeletesOnlyTemporaryFiles)
{
    QFile source(content);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // Only names ending in .tmp, in any case, count as temporary; book.dat and book.tmpx are kept.
    for (const char *name : {"book.tmp", "BOOK2.TMP", "book.dat", "book.tmpx"}) {
        const QString path = folder.file(name);
        const QString link = folder.file(QStringLiteral("link-") + name);
        ASSERT_TRUE(writeFile(path, bytes));
        // A hard link gives the file a second name, which survives the deletion and shows what was
        // written into the file before it went.
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
        ASSERT_TRUE(mdlDataBase::DaKaiShuJuKu(path)) << name;
        mdlDataBase::GuanBiShuJuKu();

        QFile seen(link); // a second name of the same file shows what was written into it
        ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
        const QByteArray after = seen.readAll();
        const bool temporary = QString(name).endsWith(".tmp", Qt::CaseInsensitive);
        EXPECT_EQ(QFile::exists(path), !temporary) << name;
        // A temporary file ends up as 10000 zero bytes under the linked name and is gone under its
        // own name. Every other file keeps its bytes.
        EXPECT_EQ(after, temporary ? QByteArray(10000, '\0') : bytes) << name;
        EXPECT_TRUE(rsShuYe().isOpen()) << "the book stays in memory";
    }
}

TEST_F(BookLoad, APageTakesItsUnitTrackElseItsOwnAudioElseNone)
{
    ASSERT_TRUE(mdlDataBase::DaKaiShuJuKu(content));
    using Source = mdlDataBase::PageAudio::Source;
    struct Case
    {
        const char *page;
        Source source;
        const char *unitKey;
        QByteArray bytes;
    };
    // Page 1 has the unit key U1 and so takes that track. Page 3 has no unit key and takes its own
    // audio with an empty unitKey.
    const Case cases[] = {
        {"1", Source::Unit, "U1", "unit one"},
        {"3", Source::Own, "", "own audio"},
    };
    for (const Case &c : cases) {
        rsShuYe().moveFirst();
        ASSERT_TRUE(rsShuYe().find(QStringLiteral("书页号='%1'").arg(c.page)));
        const mdlDataBase::PageAudio audio = mdlDataBase::ChoosePageAudio();
        EXPECT_EQ(audio.source, c.source) << c.page;
        EXPECT_EQ(audio.unitKey, c.unitKey) << c.page;
        EXPECT_EQ(audio.bytes, c.bytes) << c.page;
    }

    // A page with neither keeps what was loaded before; a missing track gives no bytes.
    std::vector<PageRow> pages = samplePages();
    // pages[1] is page "2", which now has no unit key and, from the fixture, no own audio.
    pages[1].unitAudioKey = QString();
    // pages[2] is page "3", whose key U9 matches no track.
    pages[2].unitAudioKey = "U9";
    ASSERT_TRUE(writeContentDatabase(content, pages, sampleItems(), sampleAudio()));
    ASSERT_TRUE(mdlDataBase::DaKaiShuJuKu(content));
    rsShuYe().moveFirst();
    ASSERT_TRUE(rsShuYe().find("书页号='2'"));
    EXPECT_EQ(mdlDataBase::ChoosePageAudio().source, Source::None);
    rsShuYe().moveFirst();
    ASSERT_TRUE(rsShuYe().find("书页号='3'"));
    const mdlDataBase::PageAudio missing = mdlDataBase::ChoosePageAudio();
    // The unit key wins over page 3's own audio even though U9 is absent, and the bytes come back
    // empty.
    EXPECT_EQ(missing.source, Source::Unit);
    EXPECT_TRUE(missing.bytes.isEmpty());
}

namespace {

// Every value of every row, in the set's order.
std::vector<QVariantList> rowsOf(RecordSet &set)
{
    std::vector<QVariantList> rows;
    // A closed set gives no rows, so comparing a set that failed to load still works.
    if (!set.isOpen())
        return rows;
    for (set.moveFirst(); !set.eof(); set.moveNext()) {
        QVariantList row;
        for (const QString &field : set.fieldNames())
            row << set.value(field);
        rows.push_back(row);
    }
    return rows;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString &contentKeyHex()
{
    // Built once, on first use, as the hex text that CipherFile takes.
    static const QString key = mdlDesA::TextToHex(mdlDesA::ContentKeyText());
    return key;
}

// The sample book with a picture and a track large enough that database pages lie in and
// across the enciphered regions, protected as korvana.dat.
QString writeProtectedSample(const TestFolder &folder)
{
    std::vector<PageRow> pages = samplePages();
    // 700000 random bytes on page 1 and 400000 on track U2 make the file large enough that
    // database pages fall in and across the enciphered regions.
    pages[0].picture = randomBytes(700'000, 1);
    std::vector<AudioRow> audio = sampleAudio();
    audio[1].bytes = randomBytes(400'000, 2);
    const QString plain = folder.file("plain.db");
    const QString dat = folder.file("korvana.dat");
    // An empty path tells the caller that the sample could not be written.
    if (!writeContentDatabase(plain, pages, sampleItems(), audio))
        return {};
    QFile::remove(dat);
    // Direction 1 seals the plain file into korvana.dat; the tests pass 0 to get a plain copy
    // back.
    mdlDesA::CipherFile(plain, contentKeyHex(), 1, mdlDesA::kContentSizeFactor, dat);
    // Only the sealed file remains.
    QFile::remove(plain);
    return dat;
}

} // namespace

// The book read in place from the protected file holds exactly what the deciphered copy
// gives, and the protected file is left as it was.
TEST_F(BookLoad, AProtectedBookReadInPlaceLoadsAsItsDecipheredCopy)
{
    const QString dat = writeProtectedSample(folder);
    ASSERT_FALSE(dat.isEmpty());
    const QByteArray sealed = fileBytes(dat);
    // The sealed file spans more than two region units.
    ASSERT_GT(sealed.size(), 2 * mdlDesA::kRegionUnit);
    // IsSqlCipherBook recognises the sealed file.
    EXPECT_TRUE(mdlDataBase::IsSqlCipherBook(dat));

    QStringList captions;
    mdlDataBase::LoadOptions options;
    options.progress = [&](const QString &c) { captions << c; };
    // No corrections are applied, so both loads read the content alone and can be compared row by
    // row.
    options.correctionsFile = QString();
    ASSERT_TRUE(mdlDataBase::OpenProtectedBook(dat, options)) << qPrintable(mdlDataBase::LastLoadError());
    // The load takes the same four steps as an ordinary load.
    EXPECT_EQ(captions, (QStringList{"·", "··", "···", "····"}));
    const std::vector<QVariantList> inPlace[] = {rowsOf(rsShuYe()), rowsOf(rsShuYeXiangMu()), rowsOf(rsDanYuanYinPin())};
    mdlDataBase::GuanBiShuJuKu();
    // Reading in place leaves the sealed bytes unchanged.
    EXPECT_EQ(fileBytes(dat), sealed);

    const QString copy = folder.file("copy.db");
    // Deciphers a plain copy so it can be loaded the ordinary way.
    mdlDesA::CipherFile(dat, contentKeyHex(), 0, mdlDesA::kContentSizeFactor, copy);
    ASSERT_TRUE(mdlDataBase::DaKaiShuJuKu(copy, options));
    const std::vector<QVariantList> fromCopy[] = {rowsOf(rsShuYe()), rowsOf(rsShuYeXiangMu()), rowsOf(rsDanYuanYinPin())};
    for (int set = 0; set < 3; ++set) {
        EXPECT_EQ(inPlace[set].size(), fromCopy[set].size()) << set;
        EXPECT_TRUE(inPlace[set] == fromCopy[set]) << set;
    }
    // There are three pages, so the comparison is not between empty sets.
    EXPECT_EQ(inPlace[0].size(), 3u);
}

// A damaged, short, foreign or shrinking protected file loads in place exactly as far as its
// deciphered copy does (a cut tail loses the tracks stored there, a cut head everything),
// with the database's reason, and the file is left as it was.
TEST_F(BookLoad, DamagedProtectedBooksLoadInPlaceAsFarAsTheirCopy)
{
    const QString dat = writeProtectedSample(folder);
    ASSERT_FALSE(dat.isEmpty());
    const QByteArray sealed = fileBytes(dat);
    // A Jet 4.0 header under our key: a book of another kind, loaded from a deciphered copy.
    QByteArray jet = QByteArray::fromRawData("\0\x01\0\0Standard Jet DB\0\x01", 21) + randomBytes(400'000, 5);
    const QString jetPlain = folder.file("jet.mdb");
    ASSERT_TRUE(writeFile(jetPlain, jet));
    const QString jetSealed = folder.file("jet.dat");
    mdlDesA::CipherFile(jetPlain, contentKeyHex(), 1, mdlDesA::kContentSizeFactor, jetSealed);

    // Which sets a load leaves open, and whether it gave a reason.
    const auto outcome = [] {
        return QList<bool>{rsShuYe().isOpen(), rsShuYeXiangMu().isOpen(), rsDanYuanYinPin().isOpen(),
                           mdlDataBase::LastLoadError().isEmpty()};
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool pagesOpen;     // whether the pages load
        bool sqlCipherKind; // what IsSqlCipherBook says
    };
    // Only the empty input and the sealed Jet file are not of the SqlCipher kind; seven bytes and
    // noise are. A file one byte short still loads its pages, and every other case loads none.
    const Case cases[] = {
        {"empty", QByteArray(), false, false},
        {"seven bytes", sealed.left(7), false, true},
        {"first page only", sealed.left(1024), false, true},
        {"cut in half", sealed.left(sealed.size() / 2), false, true},
        {"cut one byte short", sealed.left(sealed.size() - 1), true, true},
        {"noise", randomBytes(sealed.size(), 9), false, true},
        {"a Jet book", fileBytes(jetSealed), false, false},
    };
    mdlDataBase::LoadOptions options;
    options.correctionsFile = QString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(dat, c.bytes));
        EXPECT_EQ(mdlDataBase::IsSqlCipherBook(dat), c.sqlCipherKind);
        EXPECT_EQ(mdlDataBase::OpenProtectedBook(dat, options), c.pagesOpen);
        const QList<bool> inPlace = outcome();
        mdlDataBase::GuanBiShuJuKu();
        // Each load leaves the file exactly as it was written.
        EXPECT_EQ(fileBytes(dat), c.bytes);
        // Only files of the SqlCipher kind are compared with their deciphered copy.
        if (c.sqlCipherKind) {
            const QString copy = folder.file("copy.db");
            // Removes a copy left from the previous case first.
            QFile::remove(copy);
            mdlDesA::CipherFile(dat, contentKeyHex(), 0, mdlDesA::kContentSizeFactor, copy);
            // Its result is not checked; the open sets and the error text are compared instead.
            mdlDataBase::DaKaiShuJuKu(copy, options);
            EXPECT_EQ(inPlace, outcome());
            mdlDataBase::GuanBiShuJuKu();
        }
        EXPECT_EQ(inPlace[3], c.pagesOpen) << "a reason exactly when the pages did not load";
    }
    EXPECT_FALSE(mdlDataBase::IsSqlCipherBook(folder.file("no such file")));
    // A missing file is neither recognised nor opened.
    EXPECT_FALSE(mdlDataBase::OpenProtectedBook(folder.file("no such file")));

    // Cut to a tenth once the pages are read: the tracks after the cut give a read error,
    // never bytes that are not in the file.
    ASSERT_TRUE(writeFile(dat, sealed));
    // The second caption, "··", comes after the pages are read; shrinking the file at that point
    // leaves the later reads short.
    options.progress = [&](const QString &caption) {
        if (caption.size() == 2)
            QFile(dat).resize(sealed.size() / 10);
    };
    EXPECT_TRUE(mdlDataBase::OpenProtectedBook(dat, options));
    EXPECT_FALSE(rsDanYuanYinPin().isOpen());
    // The three pages read before the cut stay loaded.
    EXPECT_EQ(rsShuYe().recordCount(), 3);
}

TEST(BaoCunErJinZhi, WritesReplacesAndReportsFailure)
{
    TestFolder folder;
    const QString path = folder.file("picture.tmp");
    ASSERT_TRUE(writeFile(path, QByteArray(5000, 'x')));
    // The 5000-byte file is replaced by "abc" and cut to that length, not overwritten in place.
    EXPECT_TRUE(mdlDataBase::BaoCunErJinZhi(QByteArray("abc"), path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "abc");
    f.close();

    // An empty byte array still counts as data: it gives an empty file and returns true.
    EXPECT_TRUE(mdlDataBase::BaoCunErJinZhi(QByteArray(""), path));
    EXPECT_EQ(QFile(path).size(), 0);
    // An invalid QVariant writes nothing and returns false, as does a path whose folder does not
    // exist.
    EXPECT_FALSE(mdlDataBase::BaoCunErJinZhi(QVariant(), path));
    EXPECT_FALSE(mdlDataBase::BaoCunErJinZhi(QByteArray("abc"), folder.file("no/such/folder/x.tmp")));
}
