// The studio's document: every edit is one undo step that undoes to the book before it and
// redoes to the book after it; a book saved and opened again is the same book; the manifest
// it writes builds; proposals become items and stretches as the reader will use them.
#include "ProposalFixtures.h"

#include "authoring/BookBuild.h"
#include "authoring/BookEditor.h"
#include "authoring/BookManifest.h"
#include "authoring/PdfPages.h"
#include "authoring/TapAlong.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace korvana::authoring;
using namespace korvana::test;

namespace {

// A folder with one generated page (two sentences) and its recording as a track.
struct Fixture
{
    // Each Fixture owns its own temporary directory, which QTemporaryDir deletes when the Fixture
    // is destroyed. So every case below starts from a fresh copy of the scan, the recording and
    // the book folder.
    QTemporaryDir dir;
    BookEditor editor;
    // The generated page is kept so later checks can compare against the picture's size and the
    // sentences' ink.
    DrawnPage drawn;

    Fixture()
    {
        // Two sentences are drawn onto one page picture, and that picture becomes the page's scan.
        drawn = drawPage({{{QStringLiteral("Good morning, Miss Li.")}, {QStringLiteral("This is my pencil box.")}}});
        const QString picture = dir.filePath(QStringLiteral("scan.png"));
        drawn.picture.save(picture);
        // The track is three seconds of silence: 16000 samples per second × 3 = 48000 samples.
        // Every stretch the cases set lies between 0 and 3 seconds.
        MonoAudio tone{16000, std::vector<float>(16000 * 3, 0.0f)};
        QFile wav(dir.filePath(QStringLiteral("unit.wav")));
        wav.open(QIODevice::WriteOnly);
        wav.write(wavFile(tone));
        wav.close();
        QString error;
        // The book lives in a "book" subfolder next to the scan and the recording.
        EXPECT_TRUE(editor.open(dir.filePath(QStringLiteral("book")), error)) << error.toStdString();
        // addPagePicture returns the index of the new page, which is 0 for the first.
        EXPECT_EQ(editor.addPagePicture(picture, error), 0) << error.toStdString();
        EXPECT_TRUE(editor.setPageTrack(0, wav.fileName(), error)) << error.toStdString();
        // Item rectangles are in twips, at 15 twips per pixel as checked below. This one is
        // therefore 50,140 pixels from the corner and 280 × 60 pixels in size.
        editor.addItem(0, QRect(750, 2100, 4200, 900));
        editor.addItem(0, QRect(750, 3300, 4200, 900));
        // Clearing the stack makes the set-up edits permanent. Each test then counts only its own
        // undo steps, expecting exactly 1 or 0.
        editor.undoStack().clear();
    }
    const StudioPage &page() const { return editor.book().pages.at(0); }
};

// One row of a table-driven test. done receives the books before and after the edit. It is left
// empty where only "nothing changed" is checked.
struct EditCase
{
    const char *name;
    std::function<void(BookEditor &)> edit;
    // The wrapper ignores its arguments and returns only the first page's items, which is all the
    // checks compare.
    std::function<bool(const StudioBook &before, const StudioBook &after)> done; // the edit's effect
};

} // namespace

TEST(StudioDocument, EveryEditIsOneStepThatUndoesAndRedoes)
{
    const auto items = [](const StudioBook &b) { return b.pages.at(0).items; };
    StudioItem fields;
    fields.english = QStringLiteral("Good morning.");
    fields.chinese = QStringLiteral("早上好。");
    fields.action = kJumpAction;
    fields.jumpPage = 1;
    fields.group = 3;
    fields.category = QStringLiteral("单词");
    fields.unit = QStringLiteral("Unit 1");
    fields.lesson = QStringLiteral("Lesson 2");
    fields.listening = QStringLiteral("可以选择");
    fields.rect = QRect(10, 20, 30, 40);
    // Every case starts from the fixture's two items, at indices 0 and 1.
    const EditCase cases[] = {
        {"draw", [](BookEditor &e) { e.addItem(0, QRect(100, 200, 300, 400)); },
         [&](const StudioBook &b, const StudioBook &a) {
             // A new item takes the ID the book would have handed out next before the edit.
             return items(a).size() == 3 && items(a).last().rect == QRect(100, 200, 300, 400) &&
                    items(a).last().id == b.nextItemId();
         }},
        {"delete", [](BookEditor &e) { e.removeItem(0, 0); },
         [&](const StudioBook &b, const StudioBook &a) { return items(a) == QList{items(b).at(1)}; }},
        {"move and resize", [](BookEditor &e) { e.setItemRect(0, 1, QRect(15, 30, 45, 60)); },
         [&](const StudioBook &, const StudioBook &a) { return items(a).at(1).rect == QRect(15, 30, 45, 60); }},
        {"fields", [&](BookEditor &e) { e.setItem(0, 0, fields); },
         [&](const StudioBook &b, const StudioBook &a) {
             // setItem is expected to replace every field except the ID, which stays the item's
             // own.
             StudioItem expected = fields;
             expected.id = items(b).at(0).id;
             return items(a).at(0) == expected;
         }},
        {"reading order", [](BookEditor &e) { e.moveItem(0, 1, 0); },
         [&](const StudioBook &b, const StudioBook &a) {
             // Moving item 1 to index 0 in a two-item page swaps the pair.
             return items(a) == QList{items(b).at(1), items(b).at(0)};
         }},
        {"stretch", [](BookEditor &e) { e.setStretch(0, 1, 1.25, 2.5); },
         [&](const StudioBook &, const StudioBook &a) {
             // Exact comparison of doubles holds here because 1.25 and 2.5 are exact binary
             // fractions.
             return items(a).at(1).start == 1.25 && items(a).at(1).end == 2.5;
         }},
        {"proposed items", [](BookEditor &e) {
             StudioItem one, two;
             one.rect = QRect(1, 1, 10, 10);
             two.rect = QRect(1, 20, 10, 10);
             // Both proposals go in as a single edit, so count() must still be 1 afterwards.
             e.addItems(0, {one, two}, QStringLiteral("accept"));
         },
         [&](const StudioBook &b, const StudioBook &a) {
             // Added items take consecutive IDs from nextItemId in the order given, landing at
             // indices 2 and 3 after the fixture's two.
             return items(a).size() == 4 && items(a).at(2).id == b.nextItemId() &&
                    items(a).at(3).id == b.nextItemId() + 1;
         }},
        {"proposed stretches", [](BookEditor &e) { e.setStretches(0, 0, {{0.5, 1.0}, {1.5, 2.0}}, QStringLiteral("accept")); },
         [&](const StudioBook &, const StudioBook &a) {
             // Stretches are handed out from the given item onward: the first pair goes to item 0
             // and the second to item 1.
             return items(a).at(0).end == 1.0 && items(a).at(1).start == 1.5;
         }},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const StudioBook before = f.editor.book();
        int changes = 0;
        // The changed signal must fire once per edit, not once per field or item touched.
        QObject::connect(&f.editor, &BookEditor::changed, [&] { ++changes; });
        c.edit(f.editor);
        const StudioBook after = f.editor.book();
        EXPECT_TRUE(c.done(before, after));
        // One edit is one undo step, even when it touches several items.
        EXPECT_EQ(f.editor.undoStack().count(), 1);
        EXPECT_EQ(changes, 1);
        // Undo must restore the whole book exactly, including nextItemId. Redo must reproduce the
        // edited book exactly.
        f.editor.undoStack().undo();
        EXPECT_EQ(f.editor.book(), before);
        f.editor.undoStack().redo();
        EXPECT_EQ(f.editor.book(), after);
    }
}

TEST(StudioDocument, EditsThatMakeNoSenseChangeNothing)
{
    // Each edit here is out of range, degenerate or a no-op. A refused edit must leave the book
    // equal and push no undo step.
    const EditCase cases[] = {
        {"no such item", [](BookEditor &e) { e.removeItem(0, 2); }, {}},
        {"no such page", [](BookEditor &e) { e.addItem(1, QRect(0, 0, 10, 10)); }, {}},
        {"empty rectangle", [](BookEditor &e) { e.addItem(0, QRect(0, 0, 0, 10)); }, {}},
        {"resized to nothing", [](BookEditor &e) { e.setItemRect(0, 0, QRect(5, 5, 10, 0)); }, {}},
        {"stretch ending before it starts", [](BookEditor &e) { e.setStretch(0, 0, 2.0, 1.0); }, {}},
        {"stretch before the track", [](BookEditor &e) { e.setStretch(0, 0, -1.0, 1.0); }, {}},
        {"order past the end", [](BookEditor &e) { e.moveItem(0, 0, 2); }, {}},
        {"the same rectangle", [](BookEditor &e) { e.setItemRect(0, 0, QRect(750, 2100, 4200, 900)); }, {}},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const StudioBook before = f.editor.book();
        c.edit(f.editor);
        EXPECT_EQ(f.editor.book(), before);
        EXPECT_EQ(f.editor.undoStack().count(), 0);
    }
}

TEST(StudioDocument, SavedBookOpensAgainAndBuildsIntoABookThatLoads)
{
    Fixture f;
    // This edits the first item, then moves it to second place, so its ID is expected at manifest
    // index 1.
    StudioItem first = f.page().items.at(0);
    first.english = QStringLiteral("Good morning, Miss Li.");
    first.chinese = QStringLiteral("早上好，李老师。");
    first.group = 2;
    first.listening = QStringLiteral("可以选择");
    f.editor.setItem(0, 0, first);
    f.editor.setStretch(0, 0, 0.5, 1.75);
    f.editor.moveItem(0, 0, 1);
    QString error;
    // Saving writes the manifest and the book's files into the editor's folder.
    ASSERT_TRUE(f.editor.save(error)) << error.toStdString();

    BookEditor again;
    ASSERT_TRUE(again.open(f.editor.folder(), error)) << error.toStdString();
    // Opening the saved folder in a fresh editor must give back an equal book, including item
    // order, fields and stretches.
    EXPECT_EQ(again.book(), f.editor.book());
    const QSize pixels = f.drawn.picture.size();
    // A page's extent is the picture size times 15 twips per pixel. For example, a 280 × 60 pixel
    // picture gives 4200 × 900.
    EXPECT_EQ(again.book().pages.at(0).extent, QRect(QPoint(0, 0), pixels * 15));

    // The manifest the studio writes is one the tool's build accepts, items in reading order.
    korvana::book::Manifest manifest;
    QStringList faults;
    ASSERT_TRUE(korvana::book::readManifest(f.editor.manifestPath(), manifest, faults)) << faults.join('\n').toStdString();
    ASSERT_EQ(manifest.items.size(), 2u);
    // Manifest item values are positional, so columns are found by name in the field list.
    const qsizetype idField = korvana::book::itemFields().indexOf(QStringLiteral("ID"));
    const qsizetype orderField = korvana::book::itemFields().indexOf(QStringLiteral("顺序"));
    EXPECT_EQ(manifest.items.at(1).values.at(idField).toInt(), first.id);
    // Reading order in the manifest counts from 1, so the second item carries 2.
    EXPECT_EQ(manifest.items.at(1).values.at(orderField).toInt(), 2);

    const QString out = f.dir.filePath(QStringLiteral("korvana.dat"));
    // The build reads the manifest the studio just saved and writes its output beside the scan.
    const korvana::book::BuildOutcome built = korvana::book::buildBook(f.editor.manifestPath(), out);
    EXPECT_TRUE(built.ok) << built.summary(out).toStdString();
    EXPECT_EQ(built.items, 2);
    EXPECT_TRUE(QFileInfo(out).size() > 0);
}

TEST(StudioDocument, ABookWithAFaultIsRefusedWithItsPlaceAndNothingWritten)
{
    Fixture f;
    StudioItem jump = f.page().items.at(1);
    jump.action = kJumpAction;
    // The book has only one page, so a jump to page 9 points nowhere.
    jump.jumpPage = 9; // no page shows it
    f.editor.setItem(0, 1, jump);
    QString error;
    ASSERT_TRUE(f.editor.save(error));
    const QString out = f.dir.filePath(QStringLiteral("korvana.dat"));
    const korvana::book::BuildOutcome built = korvana::book::buildBook(f.editor.manifestPath(), out);
    EXPECT_FALSE(built.ok);
    ASSERT_EQ(built.faults.size(), 1);
    // Each fault names the item's index in the manifest and its ID. The jump item is the second
    // one, so it is reported as items[1].
    EXPECT_TRUE(built.faults.first().startsWith(QStringLiteral("items[1] (ID %1)").arg(jump.id))) << built.faults.first().toStdString();
    EXPECT_TRUE(built.summary(out).endsWith(QStringLiteral("1 fault; nothing written.")));
    // A refused build leaves no output file behind.
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST(StudioDocument, RegionProposalsBecomeItemsOverTheDrawnSentences)
{
    const DrawnPage drawn = drawPage({{{QStringLiteral("Please put your books and pencils")},
                                       {QStringLiteral("into your school bag."), QStringLiteral("Thank you.")},
                                       {QStringLiteral("Goodbye, children!")}},
                                      0.5, 12.0, false, 5, 50});
    RegionProposer proposer;
    // The group number passed here is the one given to a sentence split over lines: items 0 and 1
    // are expected to carry 5. Sentences on a single line keep group 0.
    const QList<StudioItem> items = itemsFromProposals(proposer.propose(drawn.picture), 5);
    ASSERT_EQ(items.size(), drawn.sentences.size());
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items.at(i).english, drawn.sentences.at(i).text);
        // Item rectangles are in twips, so they are converted back to pixels and compared with
        // each sentence's ink, allowing up to 10 pixels per edge.
        EXPECT_LE(edgeDistance(twipsToPixels(items.at(i).rect), drawn.sentences.at(i).ink), 10);
    }
    // The sentence over two lines is one group; the others stand alone.
    EXPECT_EQ(items.at(0).group, 5);
    EXPECT_EQ(items.at(1).group, 5);
    EXPECT_EQ(items.at(2).group, 0);
    EXPECT_EQ(items.at(3).group, 0);
}

TEST(StudioDocument, AGroupTakesTheWholeStretchOfItsItems)
{
    // A group's stretch runs from its earliest start to its latest end. Items 1 and 2 (group 4)
    // span 2.0 to 4.0, while ungrouped items keep their own stretch.
    StudioPage page;
    const int groups[] = {0, 4, 4, 0};
    for (int g : groups) {
        StudioItem it;
        it.group = g;
        page.items.append(it);
    }
    const QList<Stretch> aligned{{0.5, 1.5}, {2.0, 3.0}, {3.25, 4.0}, {4.5, 6.0}};
    const QList<QPair<double, double>> expected{{0.5, 1.5}, {2.0, 4.0}, {2.0, 4.0}, {4.5, 6.0}};
    EXPECT_EQ(itemStretches(page, aligned), expected);
}

TEST(StudioDocument, TapsStartEachItemAndEndTheOneBefore)
{
    using Stretches = QList<QPair<double, double>>;
    // Each row gives a count of items, taps in seconds, an optional stop, the stretches expected
    // and whether tapping should still be running.
    struct Case
    {
        const char *name;
        int items;
        QList<double> taps;
        double stop; // where the listening stops; below 0: it does not stop
        Stretches expected;
        bool running;
    };
    // Each tap ends the previous item and starts the next. A tap earlier than the last is dropped:
    // 0.5 after 1.0 is ignored. Stopping at 1.5, before the second item's start at 2.0, leaves
    // that item without a stretch.
    const Case cases[] = {
        {"three items, stopped after the last", 3, {0.5, 2.0, 3.5}, 5.0, {{0.5, 2.0}, {2.0, 3.5}, {3.5, 5.0}}, false},
        {"a tap past the last item ends it", 2, {0.5, 2.0, 3.0}, -1, {{0.5, 2.0}, {2.0, 3.0}}, false},
        {"stopped halfway", 3, {1.0, 2.0}, 2.5, {{1.0, 2.0}, {2.0, 2.5}}, false},
        {"still listening", 3, {1.0, 2.0}, -1, {{1.0, 2.0}}, true},
        {"a tap back in time is ignored", 3, {1.0, 0.5, 2.0}, 3.0, {{1.0, 2.0}, {2.0, 3.0}}, false},
        {"stopped before the last start", 2, {1.0, 2.0}, 1.5, {{1.0, 2.0}}, false},
        {"no items", 0, {1.0}, 2.0, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TapAlong tapping;
        // begin names the first item to time (4) and how many follow. firstItem must report 4 in
        // every case, even with no items.
        tapping.begin(4, c.items);
        for (double t : c.taps)
            tapping.tap(t);
        if (c.stop >= 0)
            tapping.finish(c.stop);
        EXPECT_EQ(tapping.stretches(), c.expected);
        EXPECT_EQ(tapping.running(), c.running);
        EXPECT_EQ(tapping.firstItem(), 4);
    }
}

TEST(StudioDocument, APdfsPagesAreRenderedAtTheChosenResolution)
{
    // Two A5 pages, each with a black square one inch from the left and the top, one inch
    // wide on the first page and two on the second.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("unit.pdf"));
    {
        // The painter is destroyed before the writer at the block's end, which finishes the PDF
        // before it is read below.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 72 dots per inch, painter units are points, so 72 is one inch and 144 is two.
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.fillRect(QRect(72, 72, 72, 72), Qt::black);
        writer.newPage();
        painter.fillRect(QRect(72, 72, 144, 144), Qt::black);
    }
    ASSERT_TRUE(isPdf(pdf));
    // A5 is about 420 × 595 points. At 150 dpi that gives pages of about 875 × 1240 pixels, within
    // one pixel.
    const QSizeF a5 = QPageSize(QPageSize::A5).size(QPageSize::Point);
    for (int dpi : {72, 150, 300}) {
        SCOPED_TRACE(dpi);
        QString error;
        const QList<QImage> pages = renderPdf(pdf, dpi, error);
        ASSERT_EQ(pages.size(), 2) << error.toStdString();
        for (int p = 0; p < 2; ++p) {
            const QImage &page = pages.at(p);
            EXPECT_NEAR(page.width(), a5.width() * dpi / 72, 1);
            EXPECT_NEAR(page.height(), a5.height() * dpi / 72, 1);
            // The square's ink, found on the picture.
            QRect ink;
            // The ink rectangle grows to the bounding box of every pixel darker than mid-grey.
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    if (qGray(page.pixel(x, y)) < 128)
                        ink |= QRect(x, y, 1, 1);
            // The square starts one inch in and is one inch wide per page number. At 300 dpi, page
            // 2's square is at 300,300 and 600 pixels on a side.
            const int side = dpi * (p + 1);
            EXPECT_LE(edgeDistance(ink, QRect(dpi, dpi, side, side)), 2) << ink.x() << "," << ink.y() << " " << ink.width();
        }
    }

    // Not a PDF, or a broken one: an error, no pages.
    QFile broken(dir.filePath(QStringLiteral("broken.pdf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file has a PDF header line but no document body after it.
    broken.write("%PDF-1.4\nthis is not a document");
    broken.close();
    for (const QString &file : {broken.fileName(), dir.filePath(QStringLiteral("missing.pdf"))}) {
        QString error;
        // A broken or missing file must give no pages and a non-empty error.
        EXPECT_TRUE(renderPdf(file, 150, error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(isPdf(dir.filePath(QStringLiteral("missing.pdf"))));
}

TEST(StudioDocument, ItemsOnNoPageSurviveOpeningAndSaving)
{
    // A manifest edited by hand: an item names a page the book does not have.
    Fixture f;
    QString error;
    ASSERT_TRUE(f.editor.save(error));
    QFile file(f.editor.manifestPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray items = root[QStringLiteral("items")].toArray();
    // The stray copies a real item's fields, then takes ID 40, page 9 (which the book lacks) and
    // its own English text.
    QJsonObject stray = items.at(0).toObject();
    stray[QStringLiteral("ID")] = 40;
    stray[QStringLiteral("书页号")] = QStringLiteral("9");
    stray[QStringLiteral("英文")] = QStringLiteral("Kept.");
    items.append(stray);
    root[QStringLiteral("items")] = items;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
    file.close();

    BookEditor again;
    ASSERT_TRUE(again.open(f.editor.folder(), error)) << error.toStdString();
    // The next ID is one past the stray's 40, even though the stray belongs to no page.
    EXPECT_EQ(again.book().nextItemId(), 41); // a new item does not take the stray one's ID
    again.addItem(0, QRect(0, 0, 150, 150));
    ASSERT_TRUE(again.save(error));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray saved = QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("items")].toArray();
    // The saved list holds the fixture's two items, the new one and the stray, which is written
    // back unchanged.
    EXPECT_EQ(saved.size(), 4);
    EXPECT_TRUE(saved.contains(QJsonValue(stray)));
}
