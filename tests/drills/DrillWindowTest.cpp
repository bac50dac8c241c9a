// The two drill windows offscreen: opened from the reader's buttons on a small book, with
// a fake clock (which seeds the random source), SDL's disk device and sound effects in the
// program folder; the translation lookup against a local server.

#include "ReaderFixture.h"
#include "content/SettingsKeys.h"
#include "content/mdlIniFile.h"
#include "drills/DrillLauncher.h"
#include "drills/frmDanCi.h"
#include "drills/frmPaiXu.h"
#include "reader/frmDialog.h"
#include "records/frmXueXiJiLu.h"
#include "ui/CheckOption.h"
#include "ui/PushButton.h"
#include "ui/mdlMegBox.h"

#include <QComboBox>
#include <QDir>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>

// Drives the word drill and the sentence ordering drill as whole windows, offscreen, through a
// DrillLauncher built on the reader window of ReaderFixture. Each test loads a small book, starts
// the reader, opens a drill either by the reader's own button or by a launcher call, and then acts
// as the pupil would, with real mouse clicks and key presses. The checks read the drill's counter
// labels, today's diary file, the study record viewer and the shared audio state, and they confirm
// the way back to the reader. PrintTo lets gtest print QString values in failure messages. The
// translation test answers the lookup from a TCP server on localhost.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using korvana::test::AudioRow;
using korvana::test::DiskDevice;
using korvana::test::ItemRow;
using korvana::test::readerItem;
using korvana::test::readerPage;
using korvana::test::toneWav;
using korvana::test::waitFor;

namespace {

// Adds to ReaderFixture the sound effect files, a disk audio device that each test opens only when
// it needs playback, and the launcher that each test creates after start() has built the reader
// window w.
class DrillWindows : public korvana::test::ReaderFixture
{
protected:
    void SetUp() override
    {
        ReaderFixture::SetUp();
        // The drills find their effect sounds in xiaoguo under the program folder. Each file gets
        // its own tone: hz += 50 runs before each write, so the first file is 350 Hz and the
        // seventh is 650 Hz.
        QDir(folder.path()).mkpath(QStringLiteral("xiaoguo"));
        const char *effects[] = {"连续答对1", "连续答对2", "连续答对3", "连续答错1", "连续答错2", "全部完成", "按键提示"};
        int hz = 300;
        for (const char *name : effects)
            korvana::test::writeFile(folder.file(QStringLiteral("xiaoguo/%1.wav").arg(QString::fromUtf8(name))),
                                     toneWav(hz += 50));
    }
    void TearDown() override
    {
        // A viewer left open by a test would outlive it, so it is closed first. Flushing deferred
        // deletes then destroys windows scheduled with deleteLater before the base fixture takes
        // the program folder and clock away.
        if (frmXueXiJiLu *v = korvana::records::OpenedStudyRecordViewer())
            v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ReaderFixture::TearDown();
    }

    // Clicks a widget in its window as the pupil would.
    static void click(QWidget *widget, QPoint at = {})
    {
        QWidget *top = widget->window();
        // The point is mapped into top-level coordinates and sent to the window handle, so Qt
        // routes the click as a real mouse event, with hit testing, focus and enabled state. A
        // null point, including the origin, means the widget's centre.
        const QPoint p = widget->mapTo(top, at.isNull() ? widget->rect().center() : at);
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, p);
    }
    static void clickEntry(QListWidget *list, const QString &text)
    {
        // The match must be exact. An ASSERT inside a void helper only leaves the helper, so the
        // calling test keeps running after the failure is recorded.
        const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to
        // the list itself.
        click(list->viewport(), list->visualItemRect(found.front()).center());
    }
    static void type(QLineEdit *box, const QString &text)
    {
        // Every answer typed through this helper ends with Return.
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Today's diary lines as written, without their numbers and times.
    QString diary() const
    {
        QStringList texts;
        // The file name carries the fake clock's date. Each kept line is cut 10 characters past
        // its ◆ marker, and lines with no marker are dropped.
        for (const QString &line : mdlFileBinText::ReadDayRecords(QStringLiteral("2024_03_15.txt")).split(QLatin1Char('\n'))) {
            const qsizetype mark = line.indexOf(QChar(u'◆'));
            if (mark >= 0)
                texts << line.mid(mark + 10).remove(QLatin1Char('\r'));
        }
        // The trailing newline lets a contains() check that ends with '\n' also match the last
        // line written.
        return texts.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    static QString bubbleText() { return mdlDialog::Bubble()->lblDialog->text(); }
    // Three words of a unit and three sentences on one page: both drills have something to ask.
    void loadWordsAndSentences()
    {
        std::vector<ItemRow> items;
        const char *words[] = {"red", "apple", "cat"};
        const char *sentences[] = {"A red hat.", "I am Tom.", "Good morning."};
        for (int i = 0; i < 3; ++i) {
            // Words 1–3 sit at y 300, 1400 and 2500, with audio regions 0.1–0.15, 0.2–0.25 and
            // 0.3–0.35. Only the words get a category and the unit "Unit 1", so the unit list
            // holds one entry.
            ItemRow word = readerItem(i + 1, "p", i + 1, QRect(600, 300 + i * 1100, 3000, 500), 0.1 + i * 0.1, 0.15 + i * 0.1);
            word.english = QString::fromUtf8(words[i]);
            word.chinese = QStringLiteral("词%1").arg(i);
            word.category = QStringLiteral("单词");
            word.unit = QStringLiteral("Unit 1");
            items.push_back(word);
            // Sentences 4–6 follow at y 3600, 4700 and 5800, with regions from 0.4 up. "A red
            // hat." contains "red", so that word has one example sentence.
            ItemRow s = readerItem(i + 4, "p", i + 4, QRect(600, 3600 + i * 1100, 3000, 500), 0.4 + i * 0.1, 0.45 + i * 0.1);
            s.english = QString::fromUtf8(sentences[i]);
            s.chinese = QStringLiteral("句%1").arg(i);
            items.push_back(s);
        }
        loadBook({readerPage("p", 1, 2, 2, QStringLiteral("U"))}, items, {AudioRow{QStringLiteral("U"), toneWav(440)}});
    }

    DiskDevice device;
    korvana::drills::DrillLauncher *launcher = nullptr;
};

// The words are loaded in the order apple, red, cat. The sentence has no category, so it never
// enters the word list and only serves as red's example.
TEST_F(DrillWindows, AWholeWordDrillEndsInTheViewerAndComesBack)
{
    const char *words[] = {"apple", "red", "cat"};
    std::vector<ItemRow> items;
    for (int i = 0; i < 3; ++i) {
        ItemRow r = readerItem(i + 1, "p", i + 1, QRect(600, 600 + i * 1200, 3000, 900), 0.1 + i * 0.2, 0.25 + i * 0.2);
        r.english = QString::fromUtf8(words[i]);
        r.chinese = QStringLiteral("词%1").arg(i);
        r.category = QStringLiteral("单词");
        r.unit = QStringLiteral("Unit 1");
        items.push_back(r);
    }
    ItemRow sentence = readerItem(4, "p", 4, QRect(600, 4800, 3000, 900), 0.8, 0.9);
    sentence.english = QStringLiteral("A red hat.");
    items.push_back(sentence);
    loadBook({readerPage("p", 1, 2, 2, QStringLiteral("U"))}, items, {AudioRow{QStringLiteral("U"), toneWav(440)}});
    ASSERT_TRUE(device.open());
    start();
    launcher = new korvana::drills::DrillLauncher(*w);
    click(w->controls().cmdDanCi);
    frmDanCi *d = launcher->wordDrill();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(w->isVisible());
    // One unit, so the chooser holds one entry. The answer box stays disabled until that entry is
    // chosen.
    EXPECT_EQ(d->cmbDanyuanOrKe->count(), 1);
    EXPECT_FALSE(d->txtDanCi->isEnabled());

    // The only entry chooses itself after about 1.6 s; the first word plays.
    ASSERT_TRUE(waitFor([&] { return d->txtDanCi->isEnabled(); }, 4000));
    // lblDuiCuo holds four counters, read here in order: right [0], wrong [1], total [2] and hints
    // [3].
    EXPECT_EQ(d->lblDuiCuo[2]->text(), QStringLiteral("共3个"));
    EXPECT_EQ(d->drill().current().english, QStringLiteral("apple"));
    EXPECT_EQ(d->txtDanCiZhongWen->text(), QStringLiteral("词0"));
    // Playback started at the first word's own region start, 0.1.
    EXPECT_FLOAT_EQ(modBass::state().DuanQiDian, 0.1f);
    // No loaded sentence contains "apple", so it has no example.
    EXPECT_EQ(d->lblJuZiShuLiang->text(), QStringLiteral("有0个例句"));

    type(d->txtDanCi, QStringLiteral("apple"));
    EXPECT_EQ(d->lblDuiCuo[0]->text(), QStringLiteral("1个答对"));
    ASSERT_TRUE(waitFor([&] { return d->drill().current().english == QStringLiteral("red"); }, 5000));
    EXPECT_TRUE(d->txtDanCi->text().isEmpty());
    EXPECT_EQ(d->lblJuZiShuLiang->text(), QStringLiteral("有1个例句"));
    // The example shows the asked word replaced by asterisks.
    EXPECT_EQ(d->txtJuZiYingWen->text(), QStringLiteral("A *** hat."));

    // The answer differs only in letter case, so it counts as wrong, and the bubble warns about
    // capitals.
    type(d->txtDanCi, QStringLiteral("Red"));
    EXPECT_EQ(bubbleText(), QStringLiteral("拼错了！请注意单词中字母的大小写。"));
    EXPECT_EQ(d->lblDuiCuo[1]->text(), QStringLiteral("1次答错"));
    // 答案 puts the word in the bubble and counts one hint. 重做 then clears the box for a new try.
    click(d->cmdDaAn);
    EXPECT_EQ(d->lblDuiCuo[3]->text(), QStringLiteral("1次提示"));
    EXPECT_EQ(bubbleText(), QStringLiteral("red"));
    click(d->cmdChongZuo);
    type(d->txtDanCi, QStringLiteral("red"));
    ASSERT_TRUE(waitFor([&] { return d->drill().current().english == QStringLiteral("cat"); }, 5000));
    type(d->txtDanCi, QStringLiteral("cat"));

    // The last word done: the summary and the viewer in the drill's place.
    ASSERT_TRUE(waitFor([] { return korvana::records::OpenedStudyRecordViewer() != nullptr; }, 5000));
    frmXueXiJiLu *viewer = korvana::records::OpenedStudyRecordViewer();
    // The return mark tells the viewer to send 返回 back to the word drill and not to the reader.
    EXPECT_EQ(korvana::records::FanHuiBiaoJi(), QStringLiteral("danci"));
    EXPECT_FALSE(d->isVisible());
    const QString summary = QStringLiteral("停止测试（单词）,全部完成。本次累计：共3个，3个答对，1次答错，1次提示；分数：68%");
    // The summary line must be followed directly by a rule of 90 '=' characters.
    EXPECT_TRUE(diary().contains(summary + QLatin1Char('\n') + QString(90, QLatin1Char('=')) + QLatin1Char('\n')))
        << diary().toStdString();
    EXPECT_TRUE(diary().contains(QStringLiteral("答错了：应答 red，错答了 Red")));
    ASSERT_TRUE(waitFor([&] { return viewer->txtXueXiJiLu->toPlainText().contains(summary); }, 3000));

    click(viewer->cmdFanHui);
    ASSERT_TRUE(waitFor([&] { return d->isVisible(); }, 3000));
    // Back from the viewer, the finished drill shows with no next word and no answer box.
    EXPECT_FALSE(d->cmdXiaYiTi->isEnabled());
    EXPECT_FALSE(d->txtDanCi->isEnabled());
    EXPECT_FALSE(w->isVisible());

    // 返回: the reader again, with its page's own audio loaded again.
    click(d->cmdFanHui);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(w->isVisible());
    // Leaving the drill reloads the reader page's own audio entry "U".
    EXPECT_EQ(modBass::state().DangQianYinPinHao, QStringLiteral("U"));
    device.close();
}

TEST_F(DrillWindows, ASentenceRebuiltByClickingIsConfirmedWrongThenRight)
{
    // Both switches are written off before the reader starts. The two-entry list at 217 shows the
    // sentence split only at spaces, with punctuation kept on the words.
    korvana::settings::writeOnOff(korvana::settings::paixu::queren, false);
    korvana::settings::writeOnOff(korvana::settings::paixu::huluedaxie, false);
    ItemRow hello = readerItem(7, "p", 1, QRect(600, 600, 3000, 900), 0.1, 0.4);
    hello.english = QStringLiteral("Hello, Tom.");
    // "Hi." is a single word, so it is not asked. The total is therefore 1.
    ItemRow single = readerItem(8, "p", 2, QRect(600, 1800, 3000, 900), 0.5, 0.7);
    single.english = QStringLiteral("Hi.");
    // The page's range 2–3 is the one the diary lines carry as 第2页～第3页.
    loadBook({readerPage("p", 1, 2, 3, QStringLiteral("U"))}, {hello, single}, {AudioRow{QStringLiteral("U"), toneWav(440)}});
    ASSERT_TRUE(device.open());
    start();
    launcher = new korvana::drills::DrillLauncher(*w);
    ASSERT_TRUE(w->controls().cmdTiGao->isEnabled());
    click(w->controls().cmdTiGao);
    frmPaiXu *d = launcher->sentenceDrill();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->isVisible());
    // The window is sized so the list lays out and its items have on-screen rectangles for
    // clickEntry.
    d->resize(700, 520);
    ASSERT_TRUE(waitFor([&] { return d->lstWord->x() > 0; }, 2000)); // laid out
    EXPECT_EQ(d->lblDuiCuo[2]->text(), QStringLiteral("共1个"));
    EXPECT_EQ(d->lstWord->count(), 2);
    // The sentence played through the reader's own region.
    EXPECT_FLOAT_EQ(modBass::state().DuanQiDian, 0.1f);

    // Clicked words are appended in click order, so this builds the reversed sentence.
    clickEntry(d->lstWord, QStringLiteral("Tom."));
    clickEntry(d->lstWord, QStringLiteral("Hello,"));
    EXPECT_EQ(d->txtJuZiYingWen->text(), QStringLiteral("Tom. Hello,"));
    click(d->cmdQueDing);
    EXPECT_EQ(d->lblDuiCuo[1]->text(), QStringLiteral("1次答错"));

    // 撤销 twice puts both words back; the last one taken stands highlighted.
    click(d->cmdCheXiao);
    click(d->cmdCheXiao);
    EXPECT_TRUE(d->txtJuZiYingWen->text().isEmpty());
    ASSERT_EQ(d->lstWord->count(), 2);
    EXPECT_EQ(d->lstWord->currentItem()->text(), QStringLiteral("Tom."));
    // 提示 highlights "Hello,", the entry that correctly begins the sentence, and counts one hint.
    click(d->cmdTiShi);
    EXPECT_EQ(d->lstWord->currentItem()->text(), QStringLiteral("Hello,"));
    EXPECT_EQ(d->lblDuiCuo[3]->text(), QStringLiteral("1次提示"));

    clickEntry(d->lstWord, QStringLiteral("Hello,"));
    clickEntry(d->lstWord, QStringLiteral("Tom."));
    click(d->cmdQueDing);
    EXPECT_EQ(d->lblDuiCuo[0]->text(), QStringLiteral("1个答对"));
    EXPECT_EQ(d->txtJuZiYingWen->text(), QStringLiteral("Hello, Tom."));
    // After the sound nothing is left: only 翻译 and 返回 work.
    ASSERT_TRUE(waitFor([&] { return !d->cmdXiaYiTi->isEnabled(); }, 5000));
    for (QWidget *b : std::initializer_list<QWidget *>{d->cmdChongZuo, d->cmdCheXiao, d->cmdTiShi, d->cmdQueDing,
                                                       d->cmdTingLiChongDu})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(d->cmdFanYi->isEnabled());
    EXPECT_TRUE(d->cmdFanHui->isEnabled());

    // Leaving the sentence drill by 返回 opens the viewer. The viewer's own 返回 below goes to the
    // reader and not back to the drill.
    click(d->cmdFanHui);
    frmXueXiJiLu *viewer = korvana::records::OpenedStudyRecordViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(d->isVisible());
    const QString text = diary();
    // The opening is a rule of 90 '-' characters and then the start line with the page range.
    EXPECT_TRUE(text.contains(QString(90, QLatin1Char('-')) + QLatin1Char('\n') + QStringLiteral("开始测试（排序），第2页～第3页\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("需要排序：Hello, Tom.")));
    EXPECT_TRUE(text.contains(QStringLiteral("答错了：Tom. Hello,")));
    EXPECT_TRUE(text.contains(QStringLiteral("提示1次，提示单词：Hello,")));
    EXPECT_TRUE(text.contains(QStringLiteral("答对了，有1次提示")));
    EXPECT_TRUE(text.contains(QStringLiteral("停止测试（排序）,全部完成。第2页～第3页。本次累计：共1个，1个答对，1次答错。分数：50%")));
    click(viewer->cmdFanHui);
    ASSERT_TRUE(waitFor([&] { return w->isVisible(); }, 3000));
    device.close();
}

TEST_F(DrillWindows, APageWithoutCandidatesLeavesOnlyTranslationAndReturn)
{
    // The only sentence is one word long, so the drill opens with no question at all.
    ItemRow single = readerItem(8, "p", 1, QRect(600, 1800, 3000, 900), 0.5, 0.7);
    single.english = QStringLiteral("Hi.");
    loadBook({readerPage("p", 1, 2, 2, QStringLiteral("U"))}, {single}, {AudioRow{QStringLiteral("U"), toneWav(440)}});
    start();
    launcher = new korvana::drills::DrillLauncher(*w);
    frmPaiXu *d = launcher->openSentenceDrill();
    EXPECT_EQ(d->lblDuiCuo[2]->text(), QStringLiteral("共0个"));
    EXPECT_FALSE(d->cmdXiaYiTi->isEnabled());
    EXPECT_FALSE(d->cmdTiShi->isEnabled());
    EXPECT_EQ(d->lstWord->count(), 0);
    EXPECT_TRUE(d->cmdFanYi->isEnabled());
    d->close();
    // The summary is written on close even with nothing asked. With no answers it ends without a
    // score.
    EXPECT_TRUE(diary().contains(QStringLiteral("停止测试（排序）,全部完成。第2页～第2页。本次累计：共0个，0个答对，0次答错。\n")));
}

TEST_F(DrillWindows, WordDrillOptionsActAtOnce)
{
    std::vector<ItemRow> items;
    const char *words[] = {"sun", "moon"};
    for (int i = 0; i < 2; ++i) {
        ItemRow r = readerItem(i + 1, "p", i + 1, QRect(600, 600 + i * 1200, 3000, 900), 0.1 + i * 0.3, 0.3 + i * 0.3);
        r.english = QString::fromUtf8(words[i]);
        r.category = QStringLiteral("单词");
        // These words carry a lesson instead of a unit, and the chooser lists "Lesson 1".
        r.lesson = QStringLiteral("Lesson 1");
        items.push_back(r);
    }
    loadBook({readerPage("p", 1, 2, 2, QStringLiteral("U"))}, items, {AudioRow{QStringLiteral("U"), toneWav(440)}});
    ASSERT_TRUE(device.open());
    start();
    launcher = new korvana::drills::DrillLauncher(*w);
    frmDanCi *d = launcher->openWordDrill();
    ASSERT_TRUE(waitFor([&] { return d->imgShunXu[1]->x() > 0; }, 2000)); // laid out

    // The order pair: a click on either sets both and writes both keys.
    namespace keys = korvana::settings::danci;
    // The two order images act as a pair. Each click writes both setting keys, "选中" for the one
    // turned on and "没选" for the other.
    click(d->imgShunXu[1]);
    EXPECT_TRUE(d->imgShunXu[1]->isOn());
    EXPECT_FALSE(d->imgShunXu[0]->isOn());
    EXPECT_EQ(korvana::settings::readText(keys::shunxu0), QStringLiteral("没选"));
    EXPECT_EQ(korvana::settings::readText(keys::shunxu1), QStringLiteral("选中"));
    click(d->imgShunXu[0]);
    EXPECT_TRUE(d->imgShunXu[0]->isOn());
    EXPECT_EQ(korvana::settings::readText(keys::shunxu1), QStringLiteral("没选"));

    // 显示中文 off empties the meaning; the English example box hides with its option.
    d->cmbDanyuanOrKe_Change(QStringLiteral("Lesson 1"));
    EXPECT_EQ(d->txtDanCiZhongWen->text(), QStringLiteral("你好。"));
    click(d->imgDanCiZhongWen);
    EXPECT_TRUE(d->txtDanCiZhongWen->text().isEmpty());
    click(d->imgJuZiYingWen);
    EXPECT_FALSE(d->txtJuZiYingWen->isVisible());

    // 出错重读: after the failure sound the word plays again.
    ASSERT_TRUE(waitFor([] { return modBass::UnitIsActive() == 0; }, 5000));
    type(d->txtDanCi, QStringLiteral("son"));
    ASSERT_TRUE(waitFor([] { return modBass::UnitIsActive() != 0; }, 5000));
    // The replay starts at sun's region start, 0.1, which shows the word itself was played again.
    EXPECT_FLOAT_EQ(modBass::state().DuanQiDian, 0.1f);

    // 打字音效: a key typed during the success sound cancels the move to the next word;
    // 下一词 still moves on.
    click(d->cmdChongZuo);
    type(d->txtDanCi, QStringLiteral("sun"));
    // This key arrives while the success sound plays. The 1.5 s wait is longer than that sound, so
    // the check shows the drill stayed on sun.
    QTest::keyClicks(d->txtDanCi, QStringLiteral("x"));
    QTest::qWait(1500);
    EXPECT_EQ(d->drill().current().english, QStringLiteral("sun"));
    click(d->cmdXiaYiTi);
    EXPECT_EQ(d->drill().current().english, QStringLiteral("moon"));
    device.close();
}

TEST_F(DrillWindows, ABookWithoutWordsGivesAnEmptyListAndClosingMidTestWritesNoSummary)
{
    // The only item is a sentence with no category, so the word drill has no unit to offer.
    ItemRow hello = readerItem(7, "p", 1, QRect(600, 600, 3000, 900), 0.1, 0.4);
    hello.english = QStringLiteral("Hello, Tom.");
    loadBook({readerPage("p", 1, 2, 2, QStringLiteral("U"))}, {hello}, {AudioRow{QStringLiteral("U"), toneWav(440)}});
    start();
    launcher = new korvana::drills::DrillLauncher(*w);
    frmDanCi *d = launcher->openWordDrill();
    EXPECT_EQ(d->cmbDanyuanOrKe->count(), 0);
    QTest::qWait(2000); // the list frame blinks; nothing chooses itself
    EXPECT_FALSE(d->txtDanCi->isEnabled());
    // An unknown unit name starts nothing, and the counters keep their zero captions.
    d->cmbDanyuanOrKe_Change(QStringLiteral("no such unit"));
    EXPECT_FALSE(d->cmdXiaYiTi->isEnabled());
    EXPECT_EQ(d->lblDuiCuo[0]->text(), QStringLiteral("0个答对"));
    click(d->cmdFanHui);
    EXPECT_TRUE(w->isVisible());
    // The test was never started, so closing writes no word-drill summary.
    EXPECT_FALSE(diary().contains(QStringLiteral("停止测试（单词）")));
    // The reader's item set is its page's again.
    EXPECT_EQ(mdlDataBase::rsShuYeXiangMu().recordCount(), 1);
}

TEST_F(DrillWindows, MovingOnDuringTheSuccessSoundSkipsNothing)
{
    loadWordsAndSentences();
    start();
    launcher = new korvana::drills::DrillLauncher(*w);
    // Each drill: answer the first question right, then press the drill's next button while
    // the one-second success sound plays. The sound's end must not move on once more.
    struct Case
    {
        const char *drill;
        std::function<QWidget *()> open;            // the window, with a question asked
        std::function<void()> answerRight;
        std::function<korvana::PushButton *()> next; // 下一词 or 下一题
        std::function<QString()> used;              // the questions asked so far
    };
    const Case cases[] = {
        {"word",
         [&] {
             frmDanCi *d = launcher->openWordDrill();
             d->cmbDanyuanOrKe_Change(QStringLiteral("Unit 1"));
             return d;
         },
         [&] { type(launcher->wordDrill()->txtDanCi, launcher->wordDrill()->drill().current().english); },
         [&] { return launcher->wordDrill()->cmdXiaYiTi; }, [&] { return launcher->wordDrill()->drill().usedList(); }},
        {"sentence", [&] { return launcher->openSentenceDrill(); },
         [&] {
             frmPaiXu *d = launcher->sentenceDrill();
             // The answer text is set directly rather than built by clicking words; 确定 judges
             // whatever the box holds.
             d->txtJuZiYingWen->setText(d->drill().current().english);
             click(d->cmdQueDing);
         },
         [&] { return launcher->sentenceDrill()->cmdXiaYiTi; },
         [&] { return launcher->sentenceDrill()->drill().usedList(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drill);
        QWidget *window = c.open();
        ASSERT_TRUE(window->isVisible());
        ASSERT_TRUE(waitFor([&] { return c.next()->y() > 0; }, 2000)); // laid out
        // Two '|' characters after one question; asking the second brings the count to four.
        ASSERT_EQ(c.used().count(QLatin1Char('|')), 2);
        c.answerRight();
        click(c.next());
        EXPECT_EQ(c.used().count(QLatin1Char('|')), 4);
        // 1.6 s is longer than the one-second success sound, so any extra move at the sound's end
        // would have shown by now.
        QTest::qWait(1600); // the success sound and its polling are over
        EXPECT_EQ(c.used().count(QLatin1Char('|')), 4) << c.used().toStdString();
        window->close();
        // A finished drill may have opened the viewer. It is closed, and the reader must be back
        // before the next case opens its drill.
        if (frmXueXiJiLu *v = korvana::records::OpenedStudyRecordViewer())
            v->close();
        ASSERT_TRUE(waitFor([&] { return w->isVisible(); }, 3000));
    }
}

TEST_F(DrillWindows, AReopenedWordDrillStartsAfresh)
{
    loadWordsAndSentences();
    start();
    launcher = new korvana::drills::DrillLauncher(*w);
    // Joins the four counter captions with '|', so a whole state compares as one string.
    const auto counters = [](frmDanCi *d) {
        QStringList l;
        for (QLabel *label : d->lblDuiCuo)
            l << label->text();
        return l.join(QLatin1Char('|'));
    };
    frmDanCi *d = launcher->openWordDrill();
    ASSERT_TRUE(waitFor([&] { return d->cmdDaAn->y() > 0; }, 2000)); // laid out
    // Captured before a unit is chosen, as the state a reopened drill must match.
    const QString fresh = counters(d);
    d->cmbDanyuanOrKe_Change(QStringLiteral("Unit 1"));
    ASSERT_EQ(d->drill().current().english, QStringLiteral("red"));
    // Something in every box and counter: a right answer, a wrong one, a hint.
    type(d->txtDanCi, QStringLiteral("x"));
    click(d->cmdDaAn);
    click(d->cmdChongZuo);
    type(d->txtDanCi, QStringLiteral("red"));
    QTest::keyClicks(d->txtDanCi, QStringLiteral("ap"));
    EXPECT_EQ(counters(d), QStringLiteral("1个答对|1次答错|共3个|1次提示"));
    ASSERT_EQ(d->txtJuZiYingWen->text(), QStringLiteral("A *** hat."));
    ASSERT_FALSE(d->txtDanCiZhongWen->text().isEmpty());
    click(d->cmdFanHui);
    ASSERT_TRUE(w->isVisible());

    d = launcher->openWordDrill();
    EXPECT_EQ(counters(d), fresh);
    // The example count caption is back to its plain "例句" text.
    EXPECT_EQ(d->lblJuZiShuLiang->text(), QStringLiteral("例句"));
    for (QLineEdit *box : {d->txtDanCi, d->txtDanCiZhongWen, d->txtJuZiYingWen, d->txtJuZiZhongWen})
        EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
    EXPECT_FALSE(d->txtDanCi->isEnabled());
    EXPECT_FALSE(d->drill().hasCurrent());
    EXPECT_EQ(d->drill().feedback().right() + d->drill().feedback().wrong() + d->drill().feedback().hints(), 0);
    d->close();
}

// A server that answers each request with `body`, or never when `body` is empty.
class TranslationServer : public QTcpServer
{
public:
    // The server listens on any free localhost port. Each chunk read is checked on its own for the
    // blank line that ends the request headers, and only then is the reply sent. An empty body
    // means no reply at all, which leaves the client to run into its time limit.
    explicit TranslationServer(QByteArray body) : m_body(std::move(body))
    {
        EXPECT_TRUE(listen(QHostAddress::LocalHost));
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (m_body.isEmpty() || !s->readAll().contains("\r\n\r\n"))
                        return;
                    // Content-Length and Connection: close let the client read the body fully and
                    // see the reply end when the socket closes.
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_body.size())
                             + "\r\nConnection: close\r\n\r\n" + m_body);
                    s->disconnectFromHost();
                });
            }
        });
    }
    // The base address the client is pointed at, with the port chosen at listen time.
    QString host() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    QByteArray m_body;
};

TEST_F(DrillWindows, TranslationFillsTheResultBoxAndNeverBlocksTheWindow)
{
    ItemRow hello = readerItem(7, "p", 1, QRect(600, 600, 3000, 900), 0.1, 0.4);
    hello.english = QStringLiteral("Good morning.");
    loadBook({readerPage("p", 1, 2, 2, QStringLiteral("U"))}, {hello}, {AudioRow{QStringLiteral("U"), toneWav(440)}});
    start();
    launcher = new korvana::drills::DrillLauncher(*w);
    frmPaiXu *d = launcher->openSentenceDrill();
    ASSERT_TRUE(waitFor([&] { return d->lstWord->x() > 0; }, 2000)); // laid out
    const auto useServer = [](const TranslationServer &s) {
        // The client reads its server address from the ini key fuwuqi in section fanyi, so each
        // server is written there before its lookup.
        mdlIniFile::WriteIniString(QStringLiteral("fanyi"), QStringLiteral("fuwuqi"), s.host());
    };

    // The reply is key=value lines. The result line's value is what the result box must show, and
    // the trailing line is ignored.
    TranslationServer good("errorCode=0\nresult=\xE6\x97\xA9\xE4\xB8\x8A\xE5\xA5\xBD\nrest");
    useServer(good);
    d->txtFanYiYuanWen->setPlainText(QStringLiteral("good morning"));
    click(d->cmdFanYi);
    // The button stays off while a lookup is in flight and comes back when it ends.
    EXPECT_FALSE(d->cmdFanYi->isEnabled());
    ASSERT_TRUE(waitFor([&] { return d->cmdFanYi->isEnabled(); }, 5000));
    EXPECT_EQ(d->txtFanYiJieGuo->toPlainText(), QStringLiteral("早上好"));

    // No answer: the hint blinker runs its ten ticks while the lookup waits; after the
    // limit the button comes back and the result box keeps its text.
    TranslationServer silent({});
    useServer(silent);
    QElapsedTimer t;
    t.start();
    click(d->cmdFanYi);
    EXPECT_FALSE(d->cmdFanYi->isEnabled());
    // The hint blinker starts and runs during the pending lookup, which shows the lookup does not
    // block the window's event loop.
    click(d->cmdTiShi);
    ASSERT_TRUE(d->tmrTiShi.isActive());
    ASSERT_TRUE(waitFor([&] { return !d->tmrTiShi.isActive(); }, 8000));
    EXPECT_FALSE(d->cmdFanYi->isEnabled());
    ASSERT_TRUE(waitFor([&] { return d->cmdFanYi->isEnabled(); }, 6000));
    // The button returns only after the client's limit: no earlier than 100 ms before it and no
    // later than 1.5 s after.
    EXPECT_GE(t.elapsed(), korvana::drills::TranslationClient::kLimitMs - 100);
    EXPECT_LE(t.elapsed(), korvana::drills::TranslationClient::kLimitMs + 1500);
    // The failed lookup leaves the earlier result in the box.
    EXPECT_EQ(d->txtFanYiJieGuo->toPlainText(), QStringLiteral("早上好"));
    d->close();
}

} // namespace
