/*
 * Tests CorrectionStore, which keeps per-item text corrections in an SQLCipher file that the
 * loader lays over a content database. SetUp writes a content database with pages "1" and "2'" and
 * items 10, 11 and 12. Each test saves, finds and removes corrections through the store, then
 * checks them again through mdlDataBase's loader, which reloads the book with the correction file
 * on every call. Further cases damage the file, point it into a missing folder, or kill a saving
 * child process, to show the file is never lost or left half-written. TearDown closes and resets
 * the book and removes any fake clock.
 */
#include "content/CorrectionStore.h"

#include "content/DatabasePasswords.h"
#include "content/ProgramEnv.h"
#include "content/SqlCipherDb.h"
#include "content/mdlDataBase.h"

#include "BookFixture.h"
#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvana::test;
using korvana::Correction;
using korvana::CorrectionStore;
using korvana::RecordSet;
using korvana::SqlCipherDb;
using Result = korvana::CorrectionStore::Result;

namespace {

// Sets only ID, page key and the two texts; every other field keeps what ItemRow gives it.
ItemRow item(qlonglong id, const QString &page, const QVariant &english, const QVariant &chinese)
{
    ItemRow i;
    i.id = id;
    i.page = page;
    i.english = english;
    i.chinese = chinese;
    return i;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every row of a correction file, straight from the database.
std::optional<RecordSet> rowsOf(const QString &path)
{
    SqlCipherDb db;
    // Uses the corrections password; a failed open gives nullopt, so callers can assert on it.
    if (!db.open(path, QByteArray(korvana::passwords::kCorrections)))
        return std::nullopt;
    return db.query(QStringLiteral("SELECT * FROM 书页项目"));
}

class CorrectionFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears a book left loaded by an earlier test so the loader's sets start empty.
        mdlDataBase::resetBook();
        content = folder.file("content.db");
        xue = folder.file("korvana.xue");
        PageRow one, two;
        one.key = "1";
        // The apostrophe in the second page key lets later finds show that such a key still
        // matches its rows.
        two.key = "2'";
        // Item 11 has null texts; the last argument, the audio rows, is empty.
        ASSERT_TRUE(writeContentDatabase(content, {one, two},
                                         {item(10, "1", "Good morning.", "早上好。"), item(11, "1", QVariant(), QVariant()),
                                          item(12, "2'", "Tom's cat.", "汤姆的猫。")},
                                         {}));
    }
    void TearDown() override
    {
        mdlDataBase::GuanBiShuJuKu();
        mdlDataBase::resetBook();
        // Undoes setClock from tests that install a fake clock, so later tests see the real time.
        korvana::setClock(nullptr);
    }

    // The book as the program loads it at a start, with the corrections laid over it.
    QVariant loaded(qlonglong id, const QString &field)
    {
        // Each call loads from scratch, so the result reflects the correction file as it is now.
        mdlDataBase::resetBook();
        mdlDataBase::LoadOptions options;
        options.correctionsFile = xue;
        EXPECT_TRUE(mdlDataBase::DaKaiShuJuKu(content, options));
        // The item set stays readable after the database is closed, so it is read only after
        // closing.
        mdlDataBase::GuanBiShuJuKu();
        RecordSet &items = mdlDataBase::rsShuYeXiangMu();
        items.moveFirst();
        // moveFirst comes before find so every row is searched; a missing ID gives a marker that
        // no real text equals.
        if (!items.find(QStringLiteral("ID=%1").arg(id)))
            return QStringLiteral("<missing>");
        return items.value(field);
    }

    TestFolder folder;
    QString content;
    QString xue;
};

} // namespace

TEST_F(CorrectionFile, SaveSaveAgainAndDeleteShowAfterARestart)
{
    // Constructing the store does not create the file, as the next check shows.
    CorrectionStore store(xue);
    ASSERT_FALSE(QFileInfo::exists(xue));
    // With no file, find reports Failed, not NoRow.
    EXPECT_EQ(store.find(10, "1"), Result::Failed) << "no file yet";

    // The first save creates the file and the row, with the texts shown before.
    ASSERT_EQ(store.save(10, "1", "Good afternoon.", "下午好。", "Good morning.", "早上好。"), Result::Done);
    EXPECT_EQ(loaded(10, "英文"), "Good afternoon.");
    EXPECT_EQ(loaded(10, "中文描述"), "下午好。");
    EXPECT_EQ(loaded(12, "英文"), "Tom's cat.") << "other items keep their texts";

    // Saving again changes the texts only: the originals of the first save stay.
    ASSERT_EQ(store.save(10, "1", "Good evening.", "", "Good afternoon.", "下午好。"), Result::Done);
    Correction row;
    ASSERT_EQ(store.find(10, "1", &row), Result::Done);
    EXPECT_EQ(row.originalEnglish, "Good morning.");
    EXPECT_EQ(row.originalChinese, "早上好。");
    EXPECT_EQ(row.english, "Good evening.");
    EXPECT_EQ(row.chinese, "") << "an empty text is stored as empty";
    EXPECT_EQ(loaded(10, "英文"), "Good evening.");
    EXPECT_EQ(loaded(10, "中文描述"), "");
    EXPECT_EQ(loaded(10, "坐标左"), 100) << "the zeroed numbers keep the content's";

    const std::optional<RecordSet> rows = rowsOf(xue);
    ASSERT_TRUE(rows && rows->recordCount() == 1);
    // Every number field of the stored row is 0: a text correction holds no coordinates or audio
    // times.
    for (const char *field : {"坐标左", "坐标上", "坐标宽", "坐标高", "音频起点", "音频终点"})
        EXPECT_EQ(rows->value(field).toDouble(), 0.0) << field;
    EXPECT_EQ(rows->value("书页号"), "1");

    // Deleting hands back the originals, and the next start shows the content's texts.
    Correction removed;
    // The deleted row comes back through the pointer, so its originals can be shown again.
    ASSERT_EQ(store.remove(10, "1", &removed), Result::Done);
    EXPECT_EQ(removed.originalEnglish, "Good morning.");
    EXPECT_EQ(removed.originalChinese, "早上好。");
    EXPECT_EQ(store.find(10, "1"), Result::NoRow);
    // A second remove reports NoRow, not Failed.
    EXPECT_EQ(store.remove(10, "1"), Result::NoRow);
    EXPECT_EQ(loaded(10, "英文"), "Good morning.");
    EXPECT_EQ(loaded(10, "中文描述"), "早上好。");
}

TEST_F(CorrectionFile, ARowBelongsToTheItemAndItsPage)
{
    CorrectionStore store(xue);
    // An item whose texts are null keeps null originals; a page key with an apostrophe matches.
    ASSERT_EQ(store.save(11, "1", "Look!", "看！", QVariant(), QVariant()), Result::Done);
    ASSERT_EQ(store.save(12, "2'", "Tom's dog.", "汤姆的狗。", "Tom's cat.", "汤姆的猫。"), Result::Done);
    // A row is found only by ID and page together: item 11 under "2'" and item 12 under "1" both
    // give NoRow.
    EXPECT_EQ(store.find(11, "2'"), Result::NoRow);
    EXPECT_EQ(store.find(12, "1"), Result::NoRow);

    Correction row;
    ASSERT_EQ(store.find(11, "1", &row), Result::Done);
    EXPECT_FALSE(row.originalEnglish.isValid());
    EXPECT_EQ(loaded(11, "英文"), "Look!");
    EXPECT_EQ(loaded(12, "英文"), "Tom's dog.");
    EXPECT_EQ(store.remove(12, "1"), Result::NoRow) << "another page's row stays";
    EXPECT_EQ(loaded(12, "英文"), "Tom's dog.");
}

TEST_F(CorrectionFile, TextsComeBackExactly)
{
    // 1,999 copies of one character plus an apostrophe make 2,000 characters ending in a quote.
    const QString longText = QString(1999, QChar(u'长')) + QChar(u'\'');
    const struct
    {
        const char *what;
        QString english;
        QString chinese;
    } cases[] = {
        {"apostrophes and SQL", "It's Tom's'); DROP TABLE 书页项目; --", "'"},
        {"2,000 characters", QString(2000, QChar(u'a')), longText},
        {"outside code page 936", QString::fromUtf8("Café naïve ẞ 😀 한국어"), QString::fromUtf8("𠀀𪚥 ゐ ₿ \u200b")},
        {"line breaks and tabs", "one\ntwo\tthree\r\n", "\n"},
    };
    CorrectionStore store(xue);
    // Every case saves item 10 on page "1", so each save replaces the last one in the same row,
    // which the count after the loop shows.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(store.save(10, "1", c.english, c.chinese, "Good morning.", "早上好。"), Result::Done);
        Correction row;
        ASSERT_EQ(store.find(10, "1", &row), Result::Done);
        EXPECT_EQ(row.english.toString(), c.english);
        EXPECT_EQ(row.chinese.toString(), c.chinese);
        EXPECT_EQ(loaded(10, "英文").toString(), c.english);
        EXPECT_EQ(loaded(10, "中文描述").toString(), c.chinese);
    }
    const std::optional<RecordSet> rows = rowsOf(xue);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->recordCount(), 1);
}

// What a save, a read and a delete do with a correction file that cannot be used as it is.
TEST_F(CorrectionFile, AnUnusableFileIsNeverLostOrOverwritten)
{
    // The fake clock fixes the aside name: the file name, ".damaged-", then the clock's date and
    // time as eight date digits, a dash and six time digits.
    korvana::FakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    korvana::setClock(&clock);
    const QString aside = xue + ".damaged-20260304-050607";
    EXPECT_EQ(CorrectionStore::asideName(xue, clock.now()), aside);

    // A file with a real correction, to damage in the ways below.
    ASSERT_TRUE(writeCorrections(xue, {}));
    {
        CorrectionStore store(xue);
        // Six rows of 2,000-character texts make the file long enough that the overwrite at 3 KB
        // lands inside it.
        for (int i = 0; i < 6; ++i) // several pages, so damage inside the file can be made
            ASSERT_EQ(store.save(1000 + i, "9", QString(2000, QChar(u'x')), "旧", "o", "o"), Result::Done);
    }
    // Each case starts again from this intact copy.
    const QByteArray good = readAll(xue);

    // Untouched: the save fails and the file stays as it was. MovedAside: the bad file is renamed
    // to the aside name and a fresh file takes the new row.
    enum class Expect { Untouched, MovedAside };
    const struct
    {
        const char *what;
        std::function<void()> spoil;
        Result read; // what reading the earlier correction gives
        Expect expect;
    } cases[] = {
        {"read-only", [&] { QFile::setPermissions(xue, QFile::ReadOwner | QFile::ReadUser); }, Result::Done,
         Expect::Untouched},
        {"unreadable", [&] { QFile::setPermissions(xue, QFile::WriteOwner | QFile::WriteUser); }, Result::Failed,
         Expect::Untouched},
        {"a folder", [&] { QFile::remove(xue); QDir().mkdir(xue); }, Result::Failed, Expect::Untouched},
        {"keyed differently", [&] { writeCorrections(xue, {}, "another key"); }, Result::Failed, Expect::MovedAside},
        {"not a database", [&] { writeFile(xue, QByteArray(5000, 'z')); }, Result::Failed, Expect::MovedAside},
        {"damaged inside",
         [&] {
             // 2 KB from offset 3 KB are overwritten; the first 3 KB stay as they were.
             QByteArray bytes = good;
             bytes.replace(3 * 1024, 2048, QByteArray(2048, '\x5a'));
             writeFile(xue, bytes);
         },
         Result::Failed, Expect::MovedAside},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the aside copy and any folder left by an earlier case before writing the good
        // file again.
        QFile::remove(aside);
        QDir(xue).removeRecursively();
        QFile::remove(xue);
        ASSERT_TRUE(writeFile(xue, good));
        c.spoil();
        // A folder has no bytes to compare, so before stays empty for it.
        const QByteArray before = QFileInfo(xue).isFile() ? readAll(xue) : QByteArray();

        CorrectionStore store(xue);
        EXPECT_EQ(store.find(1000, "9"), c.read);
        EXPECT_EQ(store.remove(1000, "9"), Result::Failed) << "deleting never starts a fresh file";
        const Result saved = store.save(10, "1", "Hello!", "你好！", "Good morning.", "早上好。");

        if (c.expect == Expect::Untouched) {
            EXPECT_EQ(saved, Result::Failed);
            EXPECT_TRUE(store.movedAsideTo().isEmpty());
            EXPECT_FALSE(QFileInfo::exists(aside));
            if (QFileInfo(xue).isFile()) {
                // Read and write permission are given back so the unreadable file can be read for
                // the comparison.
                QFile::setPermissions(xue, QFile::ReadOwner | QFile::WriteOwner);
                EXPECT_EQ(readAll(xue), before) << "the file is left as it was";
            }
        } else {
            // The bad file is kept, byte for byte, beside a fresh file that holds the new row.
            EXPECT_EQ(saved, Result::Done);
            EXPECT_EQ(store.movedAsideTo(), aside);
            EXPECT_EQ(readAll(aside), before);
            const std::optional<RecordSet> rows = rowsOf(xue);
            ASSERT_TRUE(rows);
            ASSERT_EQ(rows->recordCount(), 1);
            EXPECT_EQ(rows->value("英文"), "Hello!");
            EXPECT_EQ(loaded(10, "英文"), "Hello!");
        }
    }
    // Gives the owner read and write again on whatever the last case left.
    QFile::setPermissions(xue, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(CorrectionFile, AFolderThatCannotHoldTheFileFailsTheSave)
{
    // The file would sit in a folder that does not exist, so save cannot create it and find has
    // nothing to open.
    CorrectionStore store(folder.file("no such folder/korvana.xue"));
    EXPECT_EQ(store.save(10, "1", "Hello!", "你好！", "a", "b"), Result::Failed);
    EXPECT_EQ(store.find(10, "1"), Result::Failed);
}

// A process killed in the middle of a save leaves a file that opens and holds either the row
// before that save or the row after it, never a mix or a damaged file.
TEST_F(CorrectionFile, AKilledSaveLeavesTheOldOrTheNewRow)
{
    // The number after the 2,000 letters tags each save, so a row read back shows which save it
    // came from and whether its English and Chinese belong together.
    const auto english = [](int n) { return QString(2000, QChar(u'a' + n % 26)) + QString::number(n); };
    const auto chinese = [](int n) { return QString(2000, QChar(u'中')) + QString::number(n); };
    int journalsLeft = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(xue);
        // The child saves forever, alternating item 10 with one of 50 other items, until the
        // parent kills it; it never returns into the test.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CorrectionStore store(xue);
            for (int n = 0;; ++n) {
                store.save(10, "1", english(n), chinese(n), "Good morning.", "早上好。");
                store.save(1000 + n % 50, "1", "other", "其他", "o", "o");
            }
        }
        // The wait is 40 ms plus a per-round share below 60 ms, so kills land at different points
        // of a save.
        usleep(static_cast<useconds_t>(40000 + round * 7919 % 60000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Rounds that left a rollback journal are only counted and reported as a property, never
        // asserted.
        journalsLeft += QFileInfo::exists(xue + "-journal") ? 1 : 0;

        if (!QFileInfo::exists(xue))
            continue; // killed before the file was made
        // The next start's loader comes first: it must see a whole save despite a journal.
        const QVariant atStart = loaded(10, "英文");
        CorrectionStore store(xue);
        Correction row;
        const Result r = store.find(10, "1", &row);
        // Failed would mean the file could not be used; NoRow is allowed when the kill came before
        // item 10's first save finished.
        ASSERT_NE(r, Result::Failed);
        if (r == Result::Done) {
            const QString text = row.english.toString();
            // The save number follows the 2,000 repeated letters; both texts are rebuilt from it
            // and compared.
            const int n = text.mid(2000).toInt();
            EXPECT_EQ(text, english(n));
            EXPECT_EQ(row.chinese.toString(), chinese(n)) << "English and Chinese of one save";
            EXPECT_EQ(atStart.toString(), text);
        } else {
            EXPECT_EQ(atStart, "Good morning.");
        }
        SqlCipherDb db;
        ASSERT_TRUE(db.open(xue, QByteArray(korvana::passwords::kCorrections)));
        // The integrity check returns one row whose first column reads "ok" for an undamaged file.
        const std::optional<RecordSet> check = db.query("PRAGMA integrity_check");
        ASSERT_TRUE(check);
        EXPECT_EQ(check->value(check->fieldNames().value(0)).toString(), "ok");
    }
    RecordProperty("journals_left_by_kills", journalsLeft);
}
