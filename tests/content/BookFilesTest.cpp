/*
 * These tests check where BookFiles places a book's files. Settings, diary, corrections and
 * temporary files go into the book folder when it is writable, otherwise into per-book folders
 * under the XDG or HOME-derived config and data bases. They also check the per-book key derived
 * from the folder name, the writability probe, and that the ini and temporary-file writers follow
 * the same decision. Helpers list a folder tree, read permission bits and build environments from
 * nothing. Tests that make folders read-only restore mode 0700 afterwards so QTemporaryDir can
 * delete them.
 */
#include "ScopedEnv.h"
#include "TestFolder.h"
#include "content/BookFiles.h"
#include "content/TempFile.h"
#include "content/mdlIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using korvana::BookFiles;

namespace {

// Every file and folder under `root`, relative to it.
QStringList contents(const QString &root)
{
    QStringList found;
    QDir dir(root);
    for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        found << info.fileName();
        // Symlinked folders are listed but not entered, so a link cannot cause endless recursion.
        if (info.isDir() && !info.isSymLink())
            for (const QString &inner : contents(info.filePath()))
                found << info.fileName() + QLatin1Char('/') + inner;
    }
    // The list is sorted so before-and-after comparisons ignore the order the directory returns.
    found.sort();
    return found;
}

int modeOf(const QString &path)
{
    struct stat st = {};
    // Only the permission bits are kept; masking with 07777 drops the file-type bits. A private
    // folder therefore reads as 0700, and a path stat cannot reach gives -1.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

QProcessEnvironment environment(std::initializer_list<std::pair<const char *, QString>> vars)
{
    // The environment starts empty rather than from the process, so any variable not listed is
    // truly unset.
    QProcessEnvironment env;
    for (const auto &[name, value] : vars)
        env.insert(QString::fromLatin1(name), value);
    return env;
}

} // namespace

// Where a book's files go, for book folders the user can and cannot write and for
// environments with and without a home.
TEST(BookFiles, PlaceOfThePupilsFilesFollowsTheBookFolderAndTheEnvironment)
{
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    const QString book = root.filePath(QStringLiteral("books/3A"));
    QDir().mkpath(home);
    QDir().mkpath(book);
    // A plain file used as a parent folder, so any path beneath it can never be created.
    const QString blocker = root.filePath(QStringLiteral("a-file"));
    QFile(blocker).open(QIODevice::WriteOnly);
    const QString config = root.filePath(QStringLiteral("cfg"));
    const QString data = root.filePath(QStringLiteral("data"));

    enum class Place { Book, Xdg, Nowhere };
    const struct
    {
        const char *what;
        bool bookWritable;
        QProcessEnvironment env;
        Place settings;            // where the settings file goes
        Place diary;               // where the diary and corrections go
        QString configBase, dataBase; // the XDG folders expected (Place::Xdg)
        bool prepared;             // prepare() succeeds
    } cases[] = {
        {"writable folder", true, environment({{"HOME", home}}), Place::Book, Place::Book, {}, {}, true},
        {"writable folder, no home", true, QProcessEnvironment(), Place::Book, Place::Book, {}, {}, true},
        {"read-only folder, XDG set", false,
         environment({{"HOME", home}, {"XDG_CONFIG_HOME", config}, {"XDG_DATA_HOME", data}}), Place::Xdg, Place::Xdg,
         config, data, true},
        {"read-only folder, home only", false, environment({{"HOME", home}}), Place::Xdg, Place::Xdg,
         home + QStringLiteral("/.config"), home + QStringLiteral("/.local/share"), true},
        {"relative XDG folders are ignored", false,
         environment({{"HOME", home}, {"XDG_CONFIG_HOME", QStringLiteral("cfg")}, {"XDG_DATA_HOME", QStringLiteral("d")}}),
         Place::Xdg, Place::Xdg, home + QStringLiteral("/.config"), home + QStringLiteral("/.local/share"), true},
        {"XDG_DATA_HOME cannot be written", false,
         environment({{"HOME", home}, {"XDG_CONFIG_HOME", config}, {"XDG_DATA_HOME", blocker + QStringLiteral("/x")}}),
         Place::Xdg, Place::Nowhere, config, {}, false},
        {"missing HOME", false, QProcessEnvironment(), Place::Nowhere, Place::Nowhere, {}, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The config folder and home are cleared so each case's folders, and their modes, are made
        // by that case.
        QDir(config).removeRecursively();
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        const QStringList bookBefore = contents(book);

        // Writability of the book folder is faked per case. Every other folder gets the real
        // probe, so the path under the plain file really fails.
        BookFiles files = BookFiles::decide(book, c.env, [&](const QString &folder) {
            return folder == QDir::cleanPath(book) ? c.bookWritable : BookFiles::folderIsWritable(folder);
        });
        EXPECT_EQ(files.portable(), c.bookWritable);
        EXPECT_EQ(files.prepare(), c.prepared);
        // prepare() reports a problem exactly when it fails.
        EXPECT_EQ(files.problem().isEmpty(), c.prepared) << files.problem().toStdString();
        EXPECT_EQ(files.bookPath(QStringLiteral("korvana.dat")), book + QStringLiteral("/korvana.dat"));

        const auto expected = [&](Place place, const QString &base, const QString &name) {
            switch (place) {
            case Place::Book:
                return QDir(book).filePath(name);
            case Place::Xdg:
                // User folders are base/korvana/<key>/name, where the key for books/3A is "3A".
                return base + QStringLiteral("/korvana/3A/") + name;
            case Place::Nowhere:
                break;
            }
            return QString();
        };
        EXPECT_EQ(files.settingsFile(QStringLiteral("KorvanaMain")),
                  expected(c.settings, c.configBase, QStringLiteral("KorvanaMain.ini")));
        EXPECT_EQ(files.diaryFolder(), expected(c.diary, c.dataBase, QStringLiteral("xuexijilu")));
        EXPECT_EQ(files.correctionsFile(), expected(c.diary, c.dataBase, QStringLiteral("korvana.xue")));
        // Temporary files use the system temp folder for a writable book. Otherwise they go to a
        // tmp folder beside the diary.
        EXPECT_EQ(files.tempFolder(), c.bookWritable ? QDir::tempPath()
                                                     : expected(c.diary, c.dataBase, QStringLiteral("tmp")));

        // The user's folders exist, private, exactly where something is kept there.
        for (const QString &base : {c.configBase, c.dataBase}) {
            if (base.isEmpty())
                continue;
            // Both the korvana folder and the per-book folder must be created private to the user.
            EXPECT_EQ(modeOf(base + QStringLiteral("/korvana")), 0700);
            EXPECT_EQ(modeOf(base + QStringLiteral("/korvana/3A")), 0700);
        }
        if (c.diary == Place::Xdg) {
            EXPECT_EQ(modeOf(files.tempFolder()), 0700);
        }
        // A book that is not the pupil's folder never gains a file.
        EXPECT_EQ(contents(book), bookBefore);
    }
}

TEST(BookFiles, KeyOfABookIsItsFolderNameMadeSafe)
{
    const struct
    {
        const char *folder;
        const char *key;
    } cases[] = {
        {"/usr/share/korvana/books/3A", "3A"},
        {"/media/stick/人教版 三年级/", "人教版 三年级"},
        {"/home/p/.hidden", "hidden"},
        {"/home/p/...", "book-"},
        {"/home/p/books", "book-books"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BookFiles::bookKey(QString::fromUtf8(c.folder)), QString::fromUtf8(c.key)) << c.folder;
}

TEST(BookFiles, WritableMeansAFileCanReallyBeMade)
{
    QTemporaryDir root;
    const QString file = root.filePath(QStringLiteral("plain"));
    QFile(file).open(QIODevice::WriteOnly);
    // Only a folder that exists counts. A plain file, a missing path and an empty path all fail.
    EXPECT_TRUE(BookFiles::folderIsWritable(root.path()));
    EXPECT_FALSE(BookFiles::folderIsWritable(file));
    EXPECT_FALSE(BookFiles::folderIsWritable(root.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(BookFiles::folderIsWritable(QString()));
    // The probe file made while checking is removed again, leaving only the file created above.
    EXPECT_EQ(contents(root.path()), QStringList{QStringLiteral("plain")}); // the probe is gone
    // This check runs only for a non-root user. The mode is then set back so the folder can be
    // cleaned up.
    if (::geteuid() != 0) { // root may write into any folder
        ::chmod(QFile::encodeName(root.path()).constData(), 0555);
        EXPECT_FALSE(BookFiles::folderIsWritable(root.path()));
        ::chmod(QFile::encodeName(root.path()).constData(), 0700);
    }
}

// The program's own writers follow the decision: the settings file and the temporary files
// of a read-only book go to the user's folders.
TEST(BookFiles, SettingsAndTemporaryFilesOfAReadOnlyBookGoToTheUsersFolders)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write into a read-only folder; the installed package's test covers this as a user";
    korvana::test::TestFolder program;
    QTemporaryDir xdg;
    korvana::test::ScopedEnv env;
    // The config and data bases point into a temporary folder, so the writers' output can be
    // located.
    env.set("XDG_CONFIG_HOME", QFile::encodeName(xdg.filePath(QStringLiteral("c"))));
    env.set("XDG_DATA_HOME", QFile::encodeName(xdg.filePath(QStringLiteral("d"))));
    const QString key = BookFiles::bookKey(program.path());
    ::chmod(QFile::encodeName(program.path()).constData(), 0555);

    // The ini writer returns non-zero on success, and the value must read back through the same
    // file.
    EXPECT_NE(mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("yeshu"), QStringLiteral("7")), 0);
    EXPECT_EQ(mdlIniFile::ReadIniInt(QStringLiteral("shuye"), QStringLiteral("yeshu"), 2), 7);
    EXPECT_EQ(mdlIniFile::IniFilePath().toStdString(),
              xdg.filePath(QStringLiteral("c/korvana/") + key + QStringLiteral("/KorvanaMain.ini")).toStdString());
    const QString temp = mdlDataBase::LinShiWenJianMing();
    // Temporary file names must fall under the data base's tmp folder for this book's key.
    EXPECT_TRUE(temp.startsWith(xdg.filePath(QStringLiteral("d/korvana/") + key + QStringLiteral("/tmp/"))))
        << temp.toStdString();
    QFile::remove(temp);
    // The read-only program folder must end up with nothing in it.
    EXPECT_EQ(contents(program.path()), QStringList());
    ::chmod(QFile::encodeName(program.path()).constData(), 0700);
}
