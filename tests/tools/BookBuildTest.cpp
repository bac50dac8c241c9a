// korvana-book build and inspect, run as separate processes as a book maker runs them.
#include "BuiltPath.h"
#include "ToolRun.h"
#include "BookFixture.h"
#include "TestFolder.h"
#include "content/mdlDesA.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>

#include <gtest/gtest.h>

using namespace korvana::test;

namespace {

// Each call starts the built korvana-book program as a process of its own and waits up to 60 s for
// it.
ToolRun tool(const QStringList &args)
{
    return runTool(builtPath(KORVANA_BOOK_EXE), args, 60000);
}

// A page row covering 9000 x 12000 twips from the origin, with its picture file named after its
// key; unit may be a key or null.
QJsonObject page(const QString &key, int order, int first, int last, const QJsonValue &unit)
{
    return {{"书页号", key}, {"顺序", order},  {"书页图", key + ".png"}, {"单元音频号", unit},
            {"起始页数", first}, {"结束页数", last}, {"坐标左", 0},        {"坐标上", 0},
            {"坐标宽", 9000},    {"坐标高", 12000}};
}

// An item at a fixed 3000 x 450 twip rectangle with English and Chinese text; start and end may be
// null.
QJsonObject item(int id, const QString &pageKey, double start, double end)
{
    return {{"ID", id},       {"书页号", pageKey}, {"坐标左", 100},      {"坐标上", 200},
            {"坐标宽", 3000}, {"坐标高", 450},     {"音频起点", start},  {"音频终点", end},
            {"英文", "Hello"}, {"中文描述", "你好"}};
}

class BookBuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *key : {"1", "2", "3"}) {
            // Pictures 1, 2 and 3 are 70, 80 and 90 pixels wide and 80 high, so page 1 is later
            // checked at 70 x 80.
            QImage img(60 + 10 * (key[0] - '0'), 80, QImage::Format_RGB32);
            img.fill(Qt::white);
            ASSERT_TRUE(img.save(folder.file(QString(key) + ".png")));
        }
        // The audio sizes of 1234 and 77 bytes are checked again in the inspect output.
        ASSERT_TRUE(writeFile(folder.file("u1.mp3"), QByteArray(1234, 'a')));
        ASSERT_TRUE(writeFile(folder.file("own.mp3"), QByteArray(77, 'b')));
        ASSERT_TRUE(writeFile(folder.file("not-a-picture.png"), QByteArray("plain text")));
        QFile whole(folder.file("1.png"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        // The first 60 bytes of a real PNG give a truncated picture for the cut picture case.
        ASSERT_TRUE(writeFile(folder.file("cut.png"), whole.readAll().left(60)));

        // Page 3 has its own audio and no unit key. The 顺序 values 3, 2 and 1 reverse the listed
        // order, and inspect must follow them.
        QJsonObject p3 = page("3", 1, 2, 3, QJsonValue::Null);
        p3.insert("音频", "own.mp3");
        manifest["pages"] = QJsonArray{page("1", 3, 1, 1, "U1"), page("2", 2, 0, 0, "U1"), p3};
        // Item 4 jumps to printed page 3, which page 3 shows (pages 2 to 3); the jump cases edit
        // this item as items[3].
        QJsonObject jump = item(4, "2", 0, 0);
        jump["点击执行"] = "跳转书页";
        jump["跳转页数"] = 3;
        QJsonObject group = item(5, "3", 2, 3.5);
        group["关联序号"] = 7;
        group["英文"] = QJsonValue::Null;
        group["项目类别"] = "单词";
        group["所属单元"] = "Unit 1";
        // Item 3 is given a null start here, and its start and end fields are then removed
        // entirely, leaving it with no stretch.
        manifest["items"] = QJsonArray{item(1, "1", 0.1, 1.3), item(2, "1", 1.3, 2), item(3, "2", QJsonValue::Null, 0),
                                       jump, group};
        // JSON arrays hold values, so the entry is copied out, edited, put back, and the array
        // assigned to the manifest again.
        QJsonArray items = manifest["items"].toArray();
        QJsonObject third = items[2].toObject();
        third.remove("音频起点");
        third.remove("音频终点");
        items[2] = third;
        manifest["items"] = items;
        manifest["audio"] = QJsonArray{QJsonObject{{"单元音频号", "U1"}, {"单元音频", "u1.mp3"}}};
    }

    QString writeManifest(const QJsonObject &m)
    {
        const QString path = folder.file("book.json");
        writeFile(path, QJsonDocument(m).toJson());
        return path;
    }

    TestFolder folder;
    QJsonObject manifest;
};

// Returns the first row whose field equals value, or an empty object when none does.
QJsonObject rowWith(const QJsonArray &rows, const QString &field, const QJsonValue &value)
{
    for (const QJsonValue &r : rows) {
        if (r.toObject().value(field) == value)
            return r.toObject();
    }
    return {};
}

} // namespace

TEST_F(BookBuild, BuildsAFileThatInspectLoadsAsTheProgramDoes)
{
    const QString out = folder.file("korvana.dat");
    // The manifest goes to book.json in the test folder, and the build writes korvana.dat beside
    // it.
    const ToolRun build = tool({"build", writeManifest(manifest), "-o", out});
    ASSERT_EQ(build.exitCode, 0) << build.err.toStdString();

    const ToolRun inspect = tool({"inspect", out});
    ASSERT_EQ(inspect.exitCode, 0) << inspect.err.toStdString();
    const QJsonObject book = inspect.json();
    EXPECT_TRUE(book["loaded"].toBool());

    const QJsonArray pages = book["pages"].toArray();
    ASSERT_EQ(pages.size(), 3);
    QStringList order;
    for (const QJsonValue &p : pages)
        order << p.toObject()["书页号"].toString();
    EXPECT_EQ(order, (QStringList{"3", "2", "1"})) << "pages come in 顺序 order";
    const QJsonObject p1 = rowWith(pages, "书页号", "1");
    EXPECT_EQ(p1["书页图"].toObject()["format"].toString(), "png");
    EXPECT_EQ(p1["书页图"].toObject()["width"].toInt(), 70);
    EXPECT_EQ(p1["书页图"].toObject()["height"].toInt(), 80);
    EXPECT_TRUE(p1["音频"].isNull());
    EXPECT_EQ(rowWith(pages, "书页号", "3")["音频"].toObject()["bytes"].toInt(), 77);
    EXPECT_TRUE(rowWith(pages, "书页号", "3")["单元音频号"].isNull());

    // Item 3 has no stretch and plays: it is not loaded.
    const QJsonArray items = book["items"].toArray();
    QList<int> ids;
    for (const QJsonValue &i : items)
        ids << i.toObject()["ID"].toInt();
    EXPECT_EQ(ids, (QList<int>{1, 2, 4, 5}));
    const QJsonObject first = rowWith(items, "ID", 1);
    EXPECT_EQ(first["音频起点"].toDouble(), 0.1) << "single precision printed as written";
    EXPECT_EQ(first["顺序"].toInt(), 1);
    EXPECT_EQ(rowWith(items, "ID", 2)["顺序"].toInt(), 2) << "顺序 defaults to the place on the page";
    const QJsonObject five = rowWith(items, "ID", 5);
    EXPECT_TRUE(five["英文"].isNull());
    EXPECT_EQ(five["关联序号"].toInt(), 7);
    EXPECT_EQ(five["所属单元"].toString(), "Unit 1");
    EXPECT_EQ(five.keys().size(), 18) << "every item field";

    const QJsonArray audio = book["audio"].toArray();
    ASSERT_EQ(audio.size(), 1);
    EXPECT_EQ(audio[0].toObject()["单元音频号"].toString(), "U1");
    EXPECT_EQ(audio[0].toObject()["单元音频"].toObject()["bytes"].toInt(), 1234);

    // The same file with corrections laid over it.
    CorrectionRow fix;
    fix.id = 2;
    fix.page = "1";
    fix.english = "Good morning";
    fix.chinese = QVariant();
    fix.start = 1.5;
    // The correction for item 2 sets the English text, nulls the Chinese and moves only the start,
    // so its end of 2.0 still comes from the manifest.
    ASSERT_TRUE(writeCorrections(folder.file("korvana.xue"), {fix}));
    const QJsonObject corrected = tool({"inspect", out, "--corrections", folder.file("korvana.xue")}).json();
    const QJsonObject two = rowWith(corrected["items"].toArray(), "ID", 2);
    EXPECT_EQ(two["英文"].toString(), "Good morning");
    EXPECT_TRUE(two["中文描述"].isNull());
    EXPECT_EQ(two["音频起点"].toDouble(), 1.5);
    EXPECT_EQ(two["音频终点"].toDouble(), 2.0);

    // A damaged correction file changes nothing.
    ASSERT_TRUE(writeFile(folder.file("bad.xue"), QByteArray(4096, '\x5a')));
    const ToolRun damaged = tool({"inspect", out, "--corrections", folder.file("bad.xue")});
    EXPECT_EQ(damaged.exitCode, 0);
    EXPECT_EQ(damaged.json(), book);
}

TEST_F(BookBuild, RefusesABadManifestNamingThePlaceAndWritesNothing)
{
    // Both helpers copy one entry out, let edit change it, and write it back, since QJsonArray
    // entries are values.
    const auto editItem = [](QJsonObject &m, int index, const std::function<void(QJsonObject &)> &edit) {
        QJsonArray items = m["items"].toArray();
        QJsonObject o = items[index].toObject();
        edit(o);
        items[index] = o;
        m["items"] = items;
    };
    const auto editPage = [](QJsonObject &m, int index, const std::function<void(QJsonObject &)> &edit) {
        QJsonArray pages = m["pages"].toArray();
        QJsonObject o = pages[index].toObject();
        edit(o);
        pages[index] = o;
        m["pages"] = pages;
    };
    struct Case
    {
        const char *name;
        std::function<void(QJsonObject &)> edit;
        const char *message;
    };
    // Each message is a part that the error output must contain, naming the array index, the row's
    // key and the field. items[1] is item 2, which starts at 1.3, so an end of 1.0 comes before
    // its start; items[3] is the jump item (ID 4).
    const Case cases[] = {
        {"missing picture", [&](QJsonObject &m) { editPage(m, 0, [](QJsonObject &p) { p["书页图"] = "gone.png"; }); },
         "pages[0] (书页号 \"1\").书页图: missing file 'gone.png'"},
        {"not a picture",
         [&](QJsonObject &m) { editPage(m, 1, [](QJsonObject &p) { p["书页图"] = "not-a-picture.png"; }); },
         "pages[1] (书页号 \"2\").书页图: 'not-a-picture.png' is not a picture"},
        {"cut picture", [&](QJsonObject &m) { editPage(m, 2, [](QJsonObject &p) { p["书页图"] = "cut.png"; }); },
         "pages[2] (书页号 \"3\").书页图: 'cut.png' is not a picture"},
        {"missing audio file",
         [](QJsonObject &m) { m["audio"] = QJsonArray{QJsonObject{{"单元音频号", "U1"}, {"单元音频", "nope.mp3"}}}; },
         "audio[0].单元音频: missing file 'nope.mp3'"},
        {"duplicate page key", [&](QJsonObject &m) { editPage(m, 1, [](QJsonObject &p) { p["书页号"] = "1"; }); },
         "pages[1] (书页号 \"1\"): duplicate 书页号"},
        {"duplicate item ID", [&](QJsonObject &m) { editItem(m, 1, [](QJsonObject &i) { i["ID"] = 1; }); },
         "items[1] (ID 1): duplicate ID 1"},
        {"item on an unknown page", [&](QJsonObject &m) { editItem(m, 0, [](QJsonObject &i) { i["书页号"] = "9"; }); },
         "items[0] (ID 1).书页号: unknown page \"9\""},
        {"unknown audio key", [&](QJsonObject &m) { editPage(m, 0, [](QJsonObject &p) { p["单元音频号"] = "U7"; }); },
         "pages[0] (书页号 \"1\").单元音频号: unknown audio key \"U7\""},
        {"end before start", [&](QJsonObject &m) { editItem(m, 1, [](QJsonObject &i) { i["音频终点"] = 1.0; }); },
         "items[1] (ID 2): stretch ends"},
        {"missing rectangle", [&](QJsonObject &m) { editItem(m, 0, [](QJsonObject &i) { i.remove("坐标左"); }); },
         "items[0] (ID 1).坐标左: missing"},
        {"misspelt field", [&](QJsonObject &m) { editItem(m, 0, [](QJsonObject &i) { i["英语"] = "x"; }); },
         "items[0] (ID 1): unknown field \"英语\""},
        {"unknown action", [&](QJsonObject &m) { editItem(m, 0, [](QJsonObject &i) { i["点击执行"] = "播放"; }); },
         "items[0] (ID 1).点击执行: expected"},
        {"jump to no page", [&](QJsonObject &m) { editItem(m, 3, [](QJsonObject &i) { i["跳转页数"] = 40; }); },
         "items[3] (ID 4).跳转页数: no page shows printed page 40"},
        {"text for a number", [&](QJsonObject &m) { editItem(m, 0, [](QJsonObject &i) { i["坐标宽"] = "wide"; }); },
         "items[0] (ID 1).坐标宽: expected a whole number"},
        // Numbers no page can hold, though they fit the number type.
        {"item far off the page", [&](QJsonObject &m) { editItem(m, 0, [](QJsonObject &i) { i["坐标左"] = 2000000000; }); },
         "items[0] (ID 1).坐标左: 2000000000 is beyond what a page can hold (at most 10000000"},
        {"page twips", [&](QJsonObject &m) { editPage(m, 0, [](QJsonObject &p) { p["坐标宽"] = 10000001; }); },
         "pages[0] (书页号 \"1\").坐标宽: 10000001 is beyond"},
        {"printed page", [&](QJsonObject &m) { editPage(m, 0, [](QJsonObject &p) { p["结束页数"] = 1000001; }); },
         "pages[0] (书页号 \"1\").结束页数: 1000001 is beyond"},
        {"jump target", [&](QJsonObject &m) { editItem(m, 3, [](QJsonObject &i) { i["跳转页数"] = -2000000; }); },
         "items[3] (ID 4).跳转页数: -2000000 is beyond"},
        {"stretch", [&](QJsonObject &m) { editItem(m, 1, [](QJsonObject &i) { i["音频终点"] = 1e15; }); },
         "items[1] (ID 2).音频终点: 1e+15 is beyond"},
    };
    const QString out = folder.file("korvana.dat");
    // A previous file at the output path must survive every refused build unchanged, with no .part
    // file left beside it.
    ASSERT_TRUE(writeFile(out, "previous book"));
    for (const Case &c : cases) {
        // Each case starts from an untouched copy of the manifest, so only one edit applies at a
        // time.
        QJsonObject m = manifest;
        c.edit(m);
        const ToolRun run = tool({"build", writeManifest(m), "-o", out});
        // A refused manifest exits with 1 and an error ending the build with "nothing written".
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("nothing written")) << c.name;
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "previous book") << c.name;
        EXPECT_FALSE(QFile::exists(out + ".part")) << c.name;
    }

    // The value after "书页号" is missing on the third line, and the error must name that line.
    ASSERT_TRUE(writeFile(folder.file("broken.json"), "{\n  \"pages\": [\n    {\"书页号\": }\n"));
    const ToolRun syntax = tool({"build", folder.file("broken.json"), "-o", out});
    EXPECT_EQ(syntax.exitCode, 1);
    EXPECT_TRUE(syntax.err.contains("line 3")) << syntax.err.toStdString();
    // Without -o the exit code is 2, unlike the 1 for a bad manifest; book.json is the last
    // manifest written in the loop above.
    EXPECT_EQ(tool({"build", folder.file("book.json")}).exitCode, 2) << "no -o";
}

TEST_F(BookBuild, InspectSurvivesBadContentFiles)
{
    QByteArray random(50000, '\0');
    for (qsizetype i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    const QString good = folder.file("good.dat");
    ASSERT_EQ(tool({"build", writeManifest(manifest), "-o", good}).exitCode, 0);
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();

    const std::pair<const char *, QByteArray> cases[] = {
        {"zero-filled", QByteArray(40960, '\0')}, {"random", random}, {"truncated", bytes.left(bytes.size() / 3)},
        {"empty", QByteArray()},
    };
    for (const auto &[name, content] : cases) {
        ASSERT_TRUE(writeFile(folder.file("bad.dat"), content));
        const ToolRun run = tool({"inspect", folder.file("bad.dat")});
        EXPECT_EQ(run.exitCode, 1) << name;
        const QJsonObject o = run.json();
        // toBool(true) makes a missing key fail the check, so loaded must be present and false.
        EXPECT_FALSE(o["loaded"].toBool(true)) << name;
        EXPECT_TRUE(o["pages"].toArray().isEmpty()) << name;
    }

    // A page blob that is no picture is reported, not fatal.
    PageRow p;
    p.key = "1";
    p.order = 1;
    // These 21 bytes begin like a GIF header but are no picture; inspect must still load the book
    // and report the bytes with a null format.
    p.picture = QByteArray("GIF89a but not really");
    ASSERT_TRUE(writeContentDatabase(folder.file("plain.db"), {p}, {}, {}));
    // Enciphers plain.db into odd.dat with the content key, giving a content file that inspect
    // opens.
    mdlDesA::CipherFile(folder.file("plain.db"), mdlDesA::TextToHex(mdlDesA::ContentKeyText()), 1, 1,
                        folder.file("odd.dat"));
    const ToolRun odd = tool({"inspect", folder.file("odd.dat")});
    ASSERT_EQ(odd.exitCode, 0) << odd.err.toStdString();
    const QJsonObject picture = odd.json()["pages"].toArray()[0].toObject()["书页图"].toObject();
    EXPECT_EQ(picture["bytes"].toInt(), 21);
    EXPECT_TRUE(picture["format"].isNull());
}
