/*
 * Drives the correction window frmXiuZheng against a three-item content database that SetUp writes
 * and loads, with its corrections file korvana.xue in the same test folder. Each test calls
 * handOver to pass an item from the in-memory record set to showItem, as the reader would, then
 * types or sets text and clicks the buttons. It checks the prompt and which buttons are enabled,
 * the itemCorrected signal, the in-memory texts and the rows CorrectionStore finds. Calling
 * restart stands for a new start of the program, so it shows what survives through korvana.xue.
 * The window is created only after the first restart, so it sees a loaded book.
 */
#include "extras/frmXiuZheng.h"

#include "content/CorrectionStore.h"
#include "content/mdlDataBase.h"

#include "BookFixture.h"
#include "TestFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace korvana::test;
using korvana::CorrectionStore;
using korvana::RecordSet;

namespace {

// Expected texts of lblPrompt: kAwaiting while the boxes match the item, kChanged while they
// differ or after a save that could not be stored, then kSaved and kDeleted after the two buttons
// succeed.
const QString kAwaiting = QStringLiteral("期待您的高见……");
const QString kChanged = QStringLiteral("已经更改，需要保存。");
const QString kSaved = QStringLiteral("修改成功，以后会按照您的决定显示中英文。");
const QString kDeleted = QStringLiteral("删除成功。");

// Passing QVariant() leaves a text null, which is how item 11 gets no English or Chinese.
ItemRow item(qlonglong id, const QString &page, int order, const QVariant &english, const QVariant &chinese)
{
    ItemRow i;
    i.id = id;
    i.page = page;
    i.order = order;
    i.english = english;
    i.chinese = chinese;
    return i;
}

class CorrectionWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears any book an earlier test left in mdlDataBase, so each test starts from the
        // database written here.
        mdlDataBase::resetBook();
        content = folder.file("content.db");
        xue = folder.file("korvana.xue");
        PageRow one, two;
        one.key = "1";
        two.key = "2";
        // Writes item 10 and item 11 on page "1" and item 20 on page "2", with item 11's texts
        // null; the last list is left empty.
        ASSERT_TRUE(writeContentDatabase(content, {one, two},
                                         {item(10, "1", 1, "Good morning.", "早上好。"),
                                          item(11, "1", 2, QVariant(), QVariant()),
                                          item(20, "2", 1, "Goodbye.", "再见。")},
                                         {}));
        restart();
        window = std::make_unique<frmXiuZheng>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The window goes before the database is closed and the book reset, so it is not left
        // holding a book that has been cleared.
        window.reset();
        mdlDataBase::GuanBiShuJuKu();
        mdlDataBase::resetBook();
        // AnUnusableCorrectionFile may leave korvana.xue read-only or write-only; giving back both
        // owner rights keeps that mode from lasting past the test.
        QFile::setPermissions(xue, QFile::ReadOwner | QFile::WriteOwner);
    }

    // The program starts again: the book is loaded with the corrections laid over it, and the
    // reader shows page 1 (its filter and cursor must survive the window's work).
    void restart()
    {
        mdlDataBase::resetBook();
        ASSERT_TRUE(mdlDataBase::DaKaiShuJuKu(content));
        // The database is closed at once, so from here on the tests read items only from the
        // in-memory record set.
        mdlDataBase::GuanBiShuJuKu();
        RecordSet &items = mdlDataBase::rsShuYeXiangMu();
        items.setFilter("书页号 = '1'");
        items.setSort("顺序");
        // With page 1 sorted by 顺序, the last row is item 11 (order 2), which SaveSaveAgain…
        // expects still to be current after a save.
        items.moveLast();
    }

    QVariant inMemory(qlonglong id, const char *field)
    {
        // Searching a clone leaves the shared record set's current row alone. An id that is not
        // found yields "<missing>", which is equal to no item text.
        RecordSet all = mdlDataBase::rsShuYeXiangMu().clone();
        return all.find(QStringLiteral("ID=%1").arg(id)) ? all.value(field) : QVariant("<missing>");
    }

    void handOver(qlonglong id, const QString &page)
    {
        // toString turns a null text into "", which is how item 11 reaches the window with empty
        // boxes.
        window->showItem({id, page, inMemory(id, "英文").toString(), inMemory(id, "中文描述").toString()});
    }

    template <typename T>
    T *control(const char *name)
    {
        // This is EXPECT rather than ASSERT because gtest's ASSERT can only return from a void
        // function; the control's name is printed when the lookup fails.
        T *w = window->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPlainTextEdit *english() { return control<QPlainTextEdit>("txtXiuZhengYingWen"); }
    QPlainTextEdit *chinese() { return control<QPlainTextEdit>("txtXiuZhengZhongWen"); }
    QPushButton *save() { return control<QPushButton>("cmdBaoCun"); }
    QPushButton *remove() { return control<QPushButton>("cmdShanChu"); }
    QString prompt() { return control<QLabel>("lblPrompt")->text(); }

    void click(QPushButton *button)
    {
        // Clicks at the button's centre through the window's native handle, so the press goes
        // through normal event delivery. This needs the window exposed, which SetUp checks.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          button->mapTo(window.get(), button->rect().center()));
    }

    TestFolder folder;
    QString content;
    QString xue;
    std::unique_ptr<frmXiuZheng> window;
};

} // namespace

TEST_F(CorrectionWindow, SaveIsEnabledExactlyWhileABoxDiffersFromTheItem)
{
    EXPECT_EQ(prompt(), "准备");
    EXPECT_EQ(english()->toPlainText(), "英文");
    handOver(10, "1");
    EXPECT_EQ(english()->toPlainText(), "Good morning.");
    EXPECT_EQ(chinese()->toPlainText(), "早上好。");
    EXPECT_EQ(prompt(), kAwaiting);
    EXPECT_FALSE(save()->isEnabled());
    // No korvana.xue exists yet, so there is no stored row to delete.
    EXPECT_FALSE(remove()->isEnabled()) << "no korvana.xue yet";

    english()->setFocus();
    english()->moveCursor(QTextCursor::End);
    QTest::keyClicks(english(), "!");
    EXPECT_EQ(prompt(), kChanged);
    EXPECT_TRUE(save()->isEnabled());
    QTest::keyClick(english(), Qt::Key_Backspace);
    // Save is enabled by comparing the boxes with the item's texts, not by tracking edits: adding
    // "!" and then deleting it leaves nothing to save.
    EXPECT_EQ(prompt(), kAwaiting) << "typing the earlier text back";
    EXPECT_FALSE(save()->isEnabled());

    const struct
    {
        const char *english;
        const char *chinese;
        bool differs;
    } edits[] = {
        {"Good morning.", "早上好", true}, {"good morning.", "早上好。", true}, {"", "", true},
        {"Good morning.", "早上好。", false},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.english);
        english()->setPlainText(e.english);
        chinese()->setPlainText(e.chinese);
        EXPECT_EQ(save()->isEnabled(), e.differs);
        EXPECT_EQ(prompt(), e.differs ? kChanged : kAwaiting);
    }

    // An item whose texts are null compares as empty; one not in memory offers nothing to save.
    handOver(11, "1");
    EXPECT_EQ(english()->toPlainText(), "");
    EXPECT_FALSE(save()->isEnabled());
    english()->setPlainText("Look!");
    EXPECT_TRUE(save()->isEnabled());
    // Id 99 is not in memory, so even after an edit save stays off.
    window->showItem({99, "1", "Nowhere.", "无"});
    english()->setPlainText("Changed.");
    EXPECT_FALSE(save()->isEnabled());
}

TEST_F(CorrectionWindow, SaveSaveAgainAndDeleteChangeTheItemAtOnceAndAfterARestart)
{
    // The signal carries the item id, then the English and the Chinese text, as compared at 183.
    QSignalSpy corrected(window.get(), &frmXiuZheng::itemCorrected);
    handOver(10, "1");
    english()->setPlainText("Good afternoon, Miss Li's class.");
    chinese()->setPlainText("下午好。");
    click(save());
    EXPECT_EQ(prompt(), kSaved);
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_TRUE(remove()->isEnabled());
    EXPECT_EQ(inMemory(10, "英文"), "Good afternoon, Miss Li's class.");
    EXPECT_EQ(inMemory(10, "中文描述"), "下午好。");
    ASSERT_EQ(corrected.count(), 1);
    EXPECT_EQ(corrected.at(0), (QVariantList{10LL, "Good afternoon, Miss Li's class.", "下午好。"}));
    // The reader's page filter and current row are untouched.
    RecordSet &items = mdlDataBase::rsShuYeXiangMu();
    EXPECT_EQ(items.filter(), "书页号 = '1'");
    EXPECT_EQ(items.value("ID"), 11);

    // A restart reloads the database with the stored corrections laid over it, so the new English
    // returns from korvana.xue.
    restart();
    EXPECT_EQ(inMemory(10, "英文"), "Good afternoon, Miss Li's class.");
    handOver(10, "1");
    EXPECT_TRUE(remove()->isEnabled()) << "the row exists after a restart";

    // Saving again keeps the texts from before the first correction.
    english()->setPlainText("Good evening.");
    click(save());
    EXPECT_EQ(prompt(), kSaved);
    korvana::Correction row;
    // The second save leaves originalEnglish and originalChinese at the database texts, not at the
    // first correction.
    ASSERT_EQ(CorrectionStore(xue).find(10, "1", &row), CorrectionStore::Result::Done);
    EXPECT_EQ(row.originalEnglish, "Good morning.");
    EXPECT_EQ(row.originalChinese, "早上好。");
    EXPECT_EQ(row.english, "Good evening.");

    // Deleting brings the item's own texts back in memory, in the boxes and to the listeners.
    click(remove());
    EXPECT_EQ(prompt(), kDeleted);
    EXPECT_FALSE(remove()->isEnabled());
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_EQ(english()->toPlainText(), "Good morning.");
    EXPECT_EQ(chinese()->toPlainText(), "早上好。");
    EXPECT_EQ(inMemory(10, "英文"), "Good morning.");
    EXPECT_EQ(corrected.last(), (QVariantList{10LL, "Good morning.", "早上好。"}));
    restart();
    EXPECT_EQ(inMemory(10, "英文"), "Good morning.");
    EXPECT_EQ(inMemory(10, "中文描述"), "早上好。");
}

TEST_F(CorrectionWindow, TextsComeBackExactlyThroughTheBoxes)
{
    // The cases are apostrophes, a 2000-character string ending in a quote, and accented, Hangul
    // and non-BMP characters.
    const QString texts[] = {
        QStringLiteral("It's Tom's book, isn't it?"),
        QString(1999, QChar(u'x')) + QChar(u'\''),
        QString::fromUtf8("Café ẞ 😀 한국어 𠀀"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(30).toStdString());
        handOver(10, "1");
        english()->setPlainText(text);
        chinese()->setPlainText(text + QStringLiteral("。"));
        click(save());
        ASSERT_EQ(prompt(), kSaved);
        restart();
        EXPECT_EQ(inMemory(10, "英文").toString(), text);
        EXPECT_EQ(inMemory(10, "中文描述").toString(), text + QStringLiteral("。"));
        handOver(10, "1");
        // After the restart, showItem gets the texts read back from memory, so a disabled save
        // means the boxes hold them unchanged.
        EXPECT_FALSE(save()->isEnabled()) << "the boxes hold exactly the item's texts";
    }
}

TEST_F(CorrectionWindow, HiddenOnCloseAndRefilledWhileHidden)
{
    // Stores a correction without a restart, so memory still holds item 20's "Goodbye.", which the
    // window shows at 247.
    ASSERT_EQ(CorrectionStore(xue).save(20, "2", "Bye!", "拜拜！", "Goodbye.", "再见。"), CorrectionStore::Result::Done);
    // close returns false and only hides the window, so it can be filled with an item while
    // hidden.
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->isVisible());
    handOver(20, "2");
    window->show();
    EXPECT_EQ(english()->toPlainText(), "Goodbye.");
    EXPECT_TRUE(remove()->isEnabled()) << "the row is looked up when the window shows";
    click(control<QPushButton>("cmdFangQi"));
    EXPECT_FALSE(window->isVisible());
}

// korvana.xue in a state the window cannot use: 删除 stays off, and a save that cannot be
// stored shows no success, changes nothing in memory and can be tried again.
TEST_F(CorrectionWindow, AnUnusableCorrectionFile)
{
    // A good file holding "Hi!" for item 10; its bytes are captured below and written back before
    // each case.
    ASSERT_EQ(CorrectionStore(xue).save(10, "1", "Hi!", "嗨！", "Good morning.", "早上好。"), CorrectionStore::Result::Done);
    const struct
    {
        const char *what;
        std::function<void()> spoil;
        bool saves; // a damaged file is moved aside and the save goes to a fresh one
    } cases[] = {
        {"read-only", [&] { QFile::setPermissions(xue, QFile::ReadOwner); }, false},
        {"unreadable", [&] { QFile::setPermissions(xue, QFile::WriteOwner); }, false},
        {"keyed differently", [&] { writeCorrections(xue, {}, "another key"); }, true},
        {"damaged", [&] { writeFile(xue, QByteArray(3000, '\x01')); }, true},
    };
    const QByteArray good = [&] {
        QFile f(xue);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::setPermissions(xue, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(writeFile(xue, good));
        // Each round rewrites the good file and restarts, so memory holds "Hi!" again even after a
        // case that saved "Morning!".
        restart();
        // The file is spoiled only after the restart, so the loaded texts come from the good file
        // and only the window's own lookup and save meet the damage.
        c.spoil();
        QSignalSpy corrected(window.get(), &frmXiuZheng::itemCorrected);
        handOver(10, "1");
        EXPECT_FALSE(remove()->isEnabled());
        english()->setPlainText("Morning!");
        click(save());
        if (c.saves) {
            EXPECT_EQ(prompt(), kSaved);
            EXPECT_EQ(inMemory(10, "英文"), "Morning!");
        } else {
            EXPECT_EQ(prompt(), kChanged);
            EXPECT_TRUE(save()->isEnabled());
            EXPECT_EQ(inMemory(10, "英文"), "Hi!");
            EXPECT_EQ(corrected.count(), 0);
        }
    }
}
