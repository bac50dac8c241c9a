// korvana-book with books made as Jet 4.0 databases: inspect, convert and export, run as
// separate processes as a book maker runs them. Every Jet file is first read by mdbtools.
#include "BookFixture.h"
#include "BuiltPath.h"
#include "ToolRun.h"
#include "JetWriter.h"
#include "TestFolder.h"

#include "content/DatabasePasswords.h"
#include "content/SqlCipherDb.h"
#include "content/mdlDesA.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace korvana::test;

namespace {

// Runs the tool as its own process, as in the other tool tests, with 120000 as the limit passed to
// runTool.
ToolRun tool(const QStringList &args)
{
    return runTool(builtPath(KORVANA_BOOK_EXE), args, 120000);
}

// A one-colour PNG 40 pixels high; its width tells the pages apart when inspect reports picture
// sizes.
QByteArray png(int width, QRgb colour)
{
    QImage img(width, 40, QImage::Format_RGB32);
    img.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return buffer.data();
}

// Deterministic bytes from a 32-bit linear congruential generator, keeping the top eight bits of
// each state. Seed 9 gives 9 × 1664525 + 1013904223 = 1028884948, and 1028884948 >> 24 = 61 is the
// first byte.
QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = char(seed >> 24);
    }
    return b;
}

class JetBookTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PageRow p1, p2;
        p1.key = "1";
        // Page 1 has order 2 and page 2 order 1, so sorting by 顺序 puts page 2 first; the checks on
        // p[0] and on the first converted row rely on this.
        p1.order = 2;
        p1.picture = png(60, qRgb(200, 10, 10));
        p1.unitAudioKey = "U1";
        p1.firstPage = 1;
        p1.lastPage = 1;
        p2.key = "2";
        p2.order = 1;
        p2.picture = png(70, qRgb(10, 200, 10));
        // Page 2 spans printed pages 2 to 3 and carries its own audio, while page 1 uses unit
        // track U1.
        p2.ownAudio = QByteArray("ID3") + noise(20000, 9);
        p2.firstPage = 2;
        p2.lastPage = 3;
        pages = {p1, p2};
        ItemRow a, b, c;
        a.id = 1;
        a.page = "1";
        a.start = 0.1f;
        a.end = 1.75;
        a.english = QStringLiteral("A long memo. ") + QString(300, 'm');
        a.chinese = QStringLiteral("一个很长的备注");
        b.id = 2;
        b.page = "2";
        b.start = 0.0;
        b.end = 0.0;
        b.action = QStringLiteral("跳转书页");
        b.jumpTo = 1;
        b.english = QVariant();
        c.id = 3; // no audio and no jump: the program never loads it, but it is part of the book
        c.page = "2";
        c.start = 0.0;
        c.end = 0.0;
        items = {a, b, c};
        // The track is 3 × 1024 × 1024 + 3 bytes, so the byte-for-byte checks cover a large value,
        // not only short ones.
        audio = {{"U1", QByteArray("ID3") + noise(3 * 1024 * 1024, 7)}};
        ASSERT_TRUE(writeJetBook(jet, pages, items, audio, jetBookOptions()));
        // mdbtools reads the book and its long values.
        const QStringList tables = mdbToolsTables(jet);
        ASSERT_TRUE(tables.contains("书页") && tables.contains("书页项目") && tables.contains("单元音频"));
        ASSERT_TRUE(mdbToolsExport(jet, "书页项目").contains("一个很长的备注"));
        // The last 64 bytes, as upper-case hex, must appear in the mdbtools export, so the end of
        // the long value was written and not only its start.
        ASSERT_TRUE(mdbToolsExport(jet, "单元音频").contains(QString::fromLatin1(audio[0].bytes.toByteArray().right(64).toHex().toUpper())));
    }

    // Enciphers a copy of the Jet file under the given key text with the content size factor and
    // returns the copy's path; the Jet file itself is left as it was.
    QString protect(const QString &plain, const QString &name, const QString &keyText)
    {
        const QString sealed = folder.file(name);
        mdlDesA::CipherFile(plain, mdlDesA::TextToHex(keyText), 1, mdlDesA::kContentSizeFactor, sealed);
        return sealed;
    }

    TestFolder folder;
    // Members are built in declaration order, so folder exists before jet asks it for a path;
    // placing jet above folder would break this.
    QString jet = folder.file("book.mdb");
    std::vector<PageRow> pages;
    std::vector<ItemRow> items;
    std::vector<AudioRow> audio;
};

TEST_F(JetBookTool, InspectReadsBothFormatsAndSaysWhichItRead)
{
    const QString otherKey = QStringLiteral("maker key 2026");
    // ours is sealed with the program's content key; theirs uses a key the tool only knows when it
    // is passed in.
    const QString ours = protect(jet, "korvana.dat", mdlDesA::ContentKeyText());
    const QString theirs = protect(jet, "theirs.dat", otherKey);
    // The converted book is made first so the SQLCipher case has a file to read.
    ASSERT_EQ(tool({"convert", jet, "-o", folder.file("converted.dat")}).exitCode, 0);
    struct Case
    {
        const char *what;
        QStringList args;
        int exitCode;
        QString format; // empty: none read
    };
    const std::vector<Case> cases = {
        {"a plain Jet file", {jet}, 0, "Jet 4.0 (plain)"},
        {"a Jet book under our key", {ours}, 0, "Jet 4.0 (protected)"},
        {"under another key, given as text", {theirs, "--key-text", otherKey}, 0, "Jet 4.0 (protected)"},
        {"under another key, given in hexadecimal", {theirs, "--key-hex", mdlDesA::TextToHex(otherKey)}, 0,
         "Jet 4.0 (protected)"},
        {"our own book", {folder.file("converted.dat")}, 0, "SQLCipher (protected)"},
        {"under another key, not given", {theirs}, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = tool(QStringList{"inspect"} + c.args);
        ASSERT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        const QJsonObject o = run.json();
        // loaded follows the exit code. A failed read leaves format null and gives an error that
        // mentions the key.
        EXPECT_EQ(o["loaded"].toBool(), c.exitCode == 0);
        if (c.format.isEmpty()) {
            EXPECT_TRUE(o["format"].isNull());
            EXPECT_TRUE(o["error"].toString().contains("key")) << o["error"].toString().toStdString();
            continue;
        }
        EXPECT_EQ(o["format"].toString(), c.format);
        const QJsonArray p = o["pages"].toArray();
        ASSERT_EQ(p.size(), 2);
        EXPECT_EQ(p[0].toObject()["书页号"].toString(), "2");
        // p[1] is page 1, whose picture was made 60 pixels wide.
        EXPECT_EQ(p[1].toObject()["书页图"].toObject()["width"].toInt(), 60);
        EXPECT_EQ(o["items"].toArray().size(), 2); // the item without audio or jump is not loaded
        // The reported size of the unit track is its full length in bytes.
        EXPECT_EQ(o["audio"].toArray()[0].toObject()["单元音频"].toObject()["bytes"].toInteger(),
                  audio[0].bytes.toByteArray().size());
    }
}

TEST_F(JetBookTool, ConvertKeepsEveryRowAndEveryBlobByteForByte)
{
    const QString out = folder.file("korvana.dat");
    const ToolRun run = tool({"convert", jet, "-o", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // Read our file back whole, not through the loader, which drops rows it never shows.
    const QString plain = folder.file("plain.db");
    // Deciphers the output with the program's key and content factor into plain.db, which
    // SqlCipherDb then opens with the content database password.
    mdlDesA::CipherFile(out, mdlDesA::TextToHex(mdlDesA::ContentKeyText()), 0, mdlDesA::kContentSizeFactor, plain);
    korvana::SqlCipherDb db;
    ASSERT_TRUE(db.open(plain, QByteArray(korvana::passwords::kContentDatabase))) << db.lastError().toStdString();
    auto rows = db.query("SELECT 书页号, 书页图, 音频 FROM 书页 ORDER BY 顺序");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->recordCount(), 2);
    rows->moveFirst();
    // Rows come in 顺序 order, so the first row is page 2, which is pages[1] in the fixture.
    EXPECT_EQ(rows->value("书页图").toByteArray(), pages[1].picture.toByteArray());
    EXPECT_EQ(rows->value("音频").toByteArray(), pages[1].ownAudio.toByteArray());
    rows->moveNext();
    EXPECT_EQ(rows->value("书页图").toByteArray(), pages[0].picture.toByteArray());
    // Page 1 had no audio of its own; the NULL is kept and reads as an invalid value.
    EXPECT_FALSE(rows->value("音频").isValid());
    auto tracks = db.query("SELECT 单元音频 FROM 单元音频");
    ASSERT_TRUE(tracks && tracks->recordCount() == 1);
    EXPECT_EQ(tracks->value("单元音频").toByteArray(), audio[0].bytes.toByteArray());
    auto all = db.query("SELECT ID, 音频起点, 英文, 中文描述 FROM 书页项目 ORDER BY ID", {"音频起点"});
    ASSERT_TRUE(all);
    // All three items are present, item 3 included, though inspect reports only two.
    ASSERT_EQ(all->recordCount(), 3);
    all->moveFirst();
    // 0.1f must come back as exactly the same float.
    EXPECT_EQ(all->value("音频起点").toFloat(), 0.1f);
    EXPECT_EQ(all->value("英文").toString(), items[0].english.toString());
    all->moveNext();
    // Item 2's English was a null QVariant and is still NULL.
    EXPECT_FALSE(all->value("英文").isValid());
}

TEST_F(JetBookTool, ExportedFolderBuildsTheSameBookAgain)
{
    // The book is sealed under a key other than the program's, so export is given --key-text to
    // read it.
    const QString sealed = protect(jet, "theirs.dat", "another key");
    const QString folderOut = folder.file("exported");
    const ToolRun exported = tool({"export", sealed, "--key-text", "another key", "-o", folderOut});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_TRUE(QFile::exists(folderOut + "/manifest.json"));
    const ToolRun built = tool({"build", folderOut + "/manifest.json", "-o", folder.file("rebuilt.dat")});
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString() << built.out.toStdString();

    // The plain Jet file is the reference: the rebuilt book must report the same pages, items and
    // audio as inspect finds in it.
    const QJsonObject original = tool({"inspect", jet}).json();
    const QJsonObject rebuilt = tool({"inspect", folder.file("rebuilt.dat")}).json();
    ASSERT_TRUE(rebuilt["loaded"].toBool());
    for (const char *set : {"pages", "items", "audio"})
        EXPECT_EQ(rebuilt[set].toArray(), original[set].toArray()) << set;

    // A second export into the same folder would overwrite the maker's edits: refused.
    EXPECT_EQ(tool({"export", jet, "-o", folderOut}).exitCode, 1);
}

} // namespace
