// The shelf of books: which folders count as books, why a book cannot be opened, and the
// window that shows them, remembers the choice and adds a folder.

#include "ReaderBookBuilders.h"
#include "content/TempFile.h"
#include "content/mdlDesA.h"
#include "shelf/ShelfWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace korvana::shelf;
using namespace korvana::test;

namespace {

// A protected book in `folder` whose first page is a w x h picture of `colour`.
void makeBook(const QString &folder, QColor colour, int w = 300, int h = 400)
{
    QDir().mkpath(folder);
    const QString plain = QDir(folder).filePath(QStringLiteral("plain.db"));
    PageRow page = readerPage("1", 1, 1, 1);
    page.picture = pagePicture(w, h, colour);
    ASSERT_TRUE(writeContentDatabase(plain, {page}, {}, {}));
    mdlDesA::CipherFile(plain, mdlDesA::TextToHex(mdlDesA::ContentKeyText()), 1, mdlDesA::kContentSizeFactor,
                        QDir(folder).filePath(QStringLiteral("korvana.dat")));
    QFile::remove(plain);
}

QProcessEnvironment environment(const QString &home)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home);
    return env;
}

} // namespace

TEST(Shelf, BooksAreFoundInTheUsersAndTheInstalledFoldersAndEachSaysWhyItCannotOpen)
{
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    const QString user = home + QStringLiteral("/.local/share/korvana/books");
    const QString installed = root.filePath(QStringLiteral("usr/share/korvana/books"));
    makeBook(user + QStringLiteral("/3A"), Qt::red);
    QDir().mkpath(user + QStringLiteral("/empty"));
    QDir().mkpath(user + QStringLiteral("/broken"));
    writeFile(user + QStringLiteral("/broken/korvana.dat"), QByteArray(40000, 'x'));
    makeBook(installed + QStringLiteral("/3A"), Qt::green);
    makeBook(installed + QStringLiteral("/4B"), Qt::blue, 1200, 1600);
    makeBook(root.filePath(QStringLiteral("stick/5A")), Qt::yellow);

    const QStringList roots = bookRoots(environment(home), installed);
    EXPECT_EQ(roots, (QStringList{user, installed}));
    // The added folder is taken once, however it is written.
    const QStringList added{root.filePath(QStringLiteral("stick/5A")), root.filePath(QStringLiteral("stick/../stick/5A"))};
    const QList<ShelfBook> books = examineBooks(bookFolders(roots, added));

    const struct
    {
        QString folder;
        const char *problem; // a word of the reason, or "" for a book that opens
        QColor colour;       // of its cover
    } expected[] = {
        {user + QStringLiteral("/3A"), "", Qt::red},
        {user + QStringLiteral("/broken"), "不能打开", {}},
        {user + QStringLiteral("/empty"), "没有 korvana.dat", {}},
        {installed + QStringLiteral("/3A"), "同名", {}},
        {installed + QStringLiteral("/4B"), "", Qt::blue},
        {root.filePath(QStringLiteral("stick/5A")), "", Qt::yellow},
    };
    ASSERT_EQ(books.size(), std::size(expected));
    for (qsizetype i = 0; i < books.size(); ++i) {
        const auto &want = expected[i];
        SCOPED_TRACE(want.folder.toStdString());
        EXPECT_EQ(books[i].folder, want.folder);
        EXPECT_EQ(books[i].name, QFileInfo(want.folder).fileName());
        if (*want.problem) {
            EXPECT_TRUE(books[i].problem.contains(QString::fromUtf8(want.problem))) << books[i].problem.toStdString();
            EXPECT_TRUE(books[i].cover.isNull());
        } else {
            EXPECT_TRUE(books[i].problem.isEmpty()) << books[i].problem.toStdString();
            ASSERT_FALSE(books[i].cover.isNull());
            EXPECT_EQ(books[i].cover.pixelColor(books[i].cover.width() / 2, books[i].cover.height() / 2).rgb(),
                      QColor(want.colour).rgb());
            EXPECT_LE(books[i].cover.width(), 480); // a big page is kept small
        }
    }
    EXPECT_EQ(installedBooksFolder(QStringLiteral("/usr/lib/korvana")), QStringLiteral("/usr/share/korvana/books"));
    // Without a home the user's books are not looked for; nothing else fails.
    EXPECT_EQ(bookRoots(QProcessEnvironment(), installed), QStringList{installed});
    EXPECT_FALSE(ShelfMemory(QProcessEnvironment()).available());
}

TEST(Shelf, OnlyTheInstalledProgramWithoutABookOfItsOwnLooksAtTheShelf)
{
    QTemporaryDir root;
    const auto folder = [&](const char *path) { return root.filePath(QString::fromUtf8(path)); };
    QDir().mkpath(folder("usr/lib/korvana"));
    QDir().mkpath(folder("usr/share/korvana/books"));
    QDir().mkpath(folder("opt/korvana"));
    QDir().mkpath(folder("both/lib/korvana"));
    QDir().mkpath(folder("both/share/korvana/books"));
    writeFile(folder("both/lib/korvana/korvana.dat"), "a book");
    const struct
    {
        const char *executableFolder;
        bool installed;
    } cases[] = {
        {"usr/lib/korvana", true},   // the package's layout
        {"opt/korvana", false},      // a copied program folder, its book missing or not
        {"both/lib/korvana", false}, // a book beside the program wins
    };
    for (const auto &c : cases)
        EXPECT_EQ(isInstalledProgram(folder(c.executableFolder)), c.installed) << c.executableFolder;
}

TEST(Shelf, AClickOnACoverChoosesTheBookAndTheShelfRemembersItAndTheAddedFolders)
{
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    const QString books = root.filePath(QStringLiteral("books"));
    makeBook(books + QStringLiteral("/3A"), Qt::red);
    makeBook(books + QStringLiteral("/3B"), Qt::green);
    QDir().mkpath(books + QStringLiteral("/none"));
    makeBook(root.filePath(QStringLiteral("stick/6A")), Qt::blue);
    const QString stickEmpty = root.filePath(QStringLiteral("stick/nothing"));
    QDir().mkpath(stickEmpty);
    const QProcessEnvironment env = environment(home);
    const auto find = [&] { return examineBooks(bookFolders({books}, ShelfMemory(env).addedFolders())); };

    {
        ShelfWindow window(find, ShelfMemory(env));
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_EQ(window.coverButtons().size(), 3);
        EXPECT_FALSE(window.coverButtons()[2]->isEnabled()); // the folder without a book
        EXPECT_TRUE(window.coverButtons()[2]->text().contains(QStringLiteral("korvana.dat")));
        for (QToolButton *cover : window.coverButtons()) // big enough for a child's click
            EXPECT_GE(cover->width(), 150);

        // "添加书本…": a folder without a book is refused with its reason, a book is added.
        QStringList answers{stickEmpty, root.filePath(QStringLiteral("stick/6A"))};
        window.setFolderChooser([&](QWidget *) { return answers.takeFirst(); });
        window.addButton()->click();
        EXPECT_EQ(window.coverButtons().size(), 3);
        window.addButton()->click();
        ASSERT_EQ(window.coverButtons().size(), 4);
        EXPECT_EQ(window.coverButtons()[3]->text(), QStringLiteral("6A"));

        // A click where the second cover is, through the window, opens that book.
        QCoreApplication::processEvents(); // lays out the covers shown anew
        QToolButton *second = window.coverButtons()[1];
        ASSERT_TRUE(second->isVisible());
        const QPoint centre = second->mapTo(&window, second->rect().center());
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centre);
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_EQ(window.chosenFolder(), books + QStringLiteral("/3B"));
    }
    // The next start remembers the choice and the added folder.
    ShelfMemory memory(env);
    EXPECT_EQ(memory.lastBook(), books + QStringLiteral("/3B"));
    EXPECT_EQ(memory.addedFolders(), QStringList{root.filePath(QStringLiteral("stick/6A"))});
    ShelfWindow again(find, memory);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    ASSERT_EQ(again.coverButtons().size(), 4);
    EXPECT_TRUE(again.coverButtons()[1]->hasFocus());
}
