// The study-record viewer window, offscreen, on a temporary program folder and a fake clock.

#include "TestFolder.h"
#include "content/ProgramEnv.h"
#include "records/StudyRecords.h"
#include "records/frmXueXiJiLu.h"
#include "ui/PlatformServices.h"
#include "ui/ReaderHandOver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Readable failure messages for texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace korvana::records;
using korvana::ui::ReaderHandOver;

namespace {

// The fake clock's date, 2024-03-15, in the "yyyy_MM_dd" form used for day files and for
// shownDay().
const QString kToday = QStringLiteral("2024_03_15");

// Records the text box's text each time its viewport is painted.
class PaintSpy : public QObject
{
public:
    // The spy only watches; it neither owns the box nor the list. Qt drops an event filter when
    // the filter object is destroyed, so a spy on the stack stops recording when it leaves scope.
    PaintSpy(QPlainTextEdit *box, QStringList *painted) : m_box(box), m_painted(painted)
    {
        // QPlainTextEdit paints inside its viewport, so the filter goes on the viewport and not on
        // the box itself.
        box->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The text is taken when each paint arrives, so text that was on screen only for a moment,
        // before a load replaced it, is still recorded.
        if (event->type() == QEvent::Paint)
            m_painted->append(m_box->toPlainText());
        // Returning false lets the paint go on normally; the spy never changes what is drawn.
        return false;
    }

private:
    QPlainTextEdit *m_box;
    QStringList *m_painted;
};

class Viewer : public ::testing::Test
{
protected:
    // The fake clock is installed before FixStudyDay runs, the same order writeOn uses after every
    // clock change. Notices are appended to `notices` instead of being shown. The host is the
    // visible reader, a stop function that counts into readerStops, and a last function that
    // answers false; the full-screen test replaces the host with one that answers true.
    Viewer()
    {
        korvana::setClock(&clock);
        mdlFileBinText::FixStudyDay();
        korvana::ui::setPlatformNoticeResponder([this](const korvana::ui::Notice &n) { notices.append(n); });
        reader->setGeometry(60, 40, 700, 520);
        reader->show();
        ReaderHandOver::setHost({reader.get(), [this] { ++readerStops; }, [] { return false; }});
    }
    // Undoes the constructor's setup: a viewer left open is closed, and deferred deletes are
    // flushed so a viewer that deletes itself on close is gone before the host, the side picture,
    // the notice responder and the clock are cleared.
    ~Viewer() override
    {
        if (frmXueXiJiLu *open = OpenedStudyRecordViewer())
            open->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ReaderHandOver::clearHost();
        SetViewerSidePicture({});
        korvana::ui::setPlatformNoticeResponder({});
        korvana::setClock(nullptr);
    }

    // Writes records on `day` ("YYYY_MM_DD") as the program would, then returns to today.
    void writeOn(const QString &day, const QStringList &texts)
    {
        // Records start at 09:00 on `day`, and the clock moves one minute (60,000 ms) after each
        // one, so two texts are stamped 09:00:00 and 09:01:00. Afterwards the clock returns to
        // 10:00 on 2024-03-15 and the study day is fixed again, so the viewer opens on today.
        clock.set(QDateTime(QDate::fromString(day, QStringLiteral("yyyy_MM_dd")), QTime(9, 0, 0)));
        mdlFileBinText::FixStudyDay();
        for (const QString &t : texts) {
            mdlFileBinText::WriteStudyRecord(t);
            clock.advanceMs(60'000);
        }
        clock.set(QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0)));
        mdlFileBinText::FixStudyDay();
    }
    QString dayFile(const QString &day) const { return folder.file(QStringLiteral("xuexijilu/") + day + QStringLiteral(".txt")); }
    // Changes one hexadecimal digit of line `n` of a day's file.
    void tamperLine(const QString &day, int n)
    {
        QFile f(dayFile(day));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QList<QByteArray> lines = f.readAll().split('\n');
        QByteArray &line = lines[n];
        line[4] = line[4] == 'A' ? 'B' : 'A';
        // The file is truncated and then written whole with the lines rejoined, so the tampered
        // file keeps every other byte exactly as it was.
        f.resize(0);
        f.write(lines.join('\n'));
    }
    // Opens the viewer and waits for its first showing, which loads today.
    frmXueXiJiLu *open(QWidget *opener = nullptr, ViewerReturn back = ViewerReturn::ToReader)
    {
        // Waits up to 2000 ms for the date label to leave its placeholder "记录日期", which marks the
        // first load. EXPECT is used rather than ASSERT, so a timeout is reported and the viewer
        // is still returned.
        frmXueXiJiLu *v = OpenStudyRecordViewer(opener, back);
        EXPECT_TRUE(QTest::qWaitFor([v] { return v->lblDay->text() != QStringLiteral("记录日期"); }, 2000));
        return v;
    }
    // The click goes to the top-level window at the widget's point in window coordinates, so Qt
    // routes it as a real click to whatever widget lies there. A null `at`, including an explicit
    // QPoint(0, 0), means the widget's centre.
    static void click(QWidget *w, Qt::MouseButton button = Qt::LeftButton, QPoint at = {})
    {
        QWidget *top = w->window();
        const QPoint p = w->mapTo(top, at.isNull() ? w->rect().center() : at);
        QTest::mouseClick(top->windowHandle(), button, {}, p);
    }
    static QString shownText(const frmXueXiJiLu *v) { return v->txtXueXiJiLu->toPlainText(); }

    korvana::test::TestFolder folder;
    korvana::FakeClock clock{QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0))};
    // The reader is the host's widget, and the constructor's lambdas capture `this`, so these
    // members must outlive every viewer a test opens; the destructor closes any viewer before they
    // go.
    std::unique_ptr<QWidget> reader = std::make_unique<QWidget>();
    int readerStops = 0;
    QVector<korvana::ui::Notice> notices;
};

// Only 2024-03-13 has a file, so today opens with "没有记录", and the list holds that one day with
// nothing selected, because today is not in it.
TEST_F(Viewer, OpensOnTodayAndStepsBackOverDaysWithoutFiles)
{
    writeOn(QStringLiteral("2024_03_13"), {QStringLiteral("one"), QStringLiteral("two")});
    frmXueXiJiLu *v = open();
    EXPECT_EQ(v->shownDay(), kToday);
    EXPECT_EQ(v->lblDay->text(), QStringLiteral("2024年\n03月15日"));
    EXPECT_EQ(shownText(v), QStringLiteral("没有记录"));
    EXPECT_TRUE(v->cmdJiLuRiQi.at(0)->hasFocus());
    EXPECT_EQ(v->lstXueXiJiLu->count(), 1);
    EXPECT_EQ(v->lstXueXiJiLu->currentItem(), nullptr);

    // Button 1 steps one day back. The day without a file is shown as empty, and the button stays
    // enabled.
    click(v->cmdJiLuRiQi.at(1));
    EXPECT_EQ(v->shownDay(), QStringLiteral("2024_03_14"));
    EXPECT_EQ(shownText(v), QStringLiteral("没有记录"));
    EXPECT_TRUE(v->cmdJiLuRiQi.at(1)->isEnabled());

    // The box is painted with "正在加载" before the day is read.
    QStringList painted;
    // The spy is installed only now, so its first paint comes from the next step and shows whether
    // "正在加载" was drawn before the file was read.
    PaintSpy spy(v->txtXueXiJiLu, &painted);
    click(v->cmdJiLuRiQi.at(1));
    ASSERT_FALSE(painted.isEmpty());
    EXPECT_EQ(painted.first(), QStringLiteral("正在加载"));
    EXPECT_EQ(v->lblDay->text(), QStringLiteral("2024年\n03月13日"));
    const QString text = shownText(v);
    EXPECT_TRUE(text.startsWith(QStringLiteral("    0 ◆09:00:00 one\n    1 ◆09:01:00 two"))) << text.toStdString();
    // characterCount() includes the final paragraph separator, so count - 1 is the last caret
    // position: the caret ends after the last record.
    EXPECT_EQ(v->txtXueXiJiLu->textCursor().position(), v->txtXueXiJiLu->document()->characterCount() - 1);
    ASSERT_NE(v->lstXueXiJiLu->currentItem(), nullptr);
    EXPECT_EQ(v->lstXueXiJiLu->currentItem()->text(), QStringLiteral("2024-03-13"));

    // Stepping on to a day without a file keeps the list's selection where it was.
    click(v->cmdJiLuRiQi.at(1));
    EXPECT_EQ(v->shownDay(), QStringLiteral("2024_03_12"));
    EXPECT_EQ(v->lstXueXiJiLu->currentItem()->text(), QStringLiteral("2024-03-13"));
    // Button 2 steps forward: 12 → 13 → 14 → 15. A further step goes past today to the 16th, and
    // button 0 jumps straight back to today.
    click(v->cmdJiLuRiQi.at(2));
    click(v->cmdJiLuRiQi.at(2));
    click(v->cmdJiLuRiQi.at(2));
    EXPECT_EQ(v->shownDay(), QStringLiteral("2024_03_15"));
    click(v->cmdJiLuRiQi.at(2));
    EXPECT_EQ(v->shownDay(), QStringLiteral("2024_03_16"));
    click(v->cmdJiLuRiQi.at(0));
    EXPECT_EQ(v->shownDay(), kToday);
}

TEST_F(Viewer, ChosenDayNeedsASelectionAndDoubleClickChoosesToo)
{
    writeOn(QStringLiteral("2024_03_01"), {QStringLiteral("first of march")});
    writeOn(kToday, {QStringLiteral("today")});
    // A copy named "2024_03_01x.txt" does not follow the day-file form, and the count of 2 shows
    // the list leaves it out.
    QFile::copy(dayFile(QStringLiteral("2024_03_01")), folder.file(QStringLiteral("xuexijilu/2024_03_01x.txt")));
    frmXueXiJiLu *v = open();
    ASSERT_EQ(v->lstXueXiJiLu->count(), 2);
    EXPECT_EQ(v->lstXueXiJiLu->item(0)->text(), QStringLiteral("2024-03-01"));
    EXPECT_EQ(v->lstXueXiJiLu->currentItem()->text(), QStringLiteral("2024-03-15"));

    // With nothing selected, button 3 clears the view back to the placeholders and gives the list
    // the focus, while shownDay() keeps the day shown before.
    v->lstXueXiJiLu->clearSelection();
    v->lstXueXiJiLu->setCurrentItem(nullptr);
    click(v->cmdJiLuRiQi.at(3));
    EXPECT_EQ(shownText(v), QStringLiteral("没有记录"));
    EXPECT_EQ(v->lblDay->text(), QStringLiteral("记录日期"));
    EXPECT_EQ(v->shownDay(), kToday); // stepping still starts from the day shown before
    EXPECT_TRUE(v->lstXueXiJiLu->hasFocus());

    QListWidgetItem *march = v->lstXueXiJiLu->item(0);
    v->lstXueXiJiLu->setCurrentItem(march);
    click(v->cmdJiLuRiQi.at(3));
    EXPECT_EQ(v->shownDay(), QStringLiteral("2024_03_01"));
    EXPECT_TRUE(shownText(v).contains(QStringLiteral("first of march")));

    // Going back to today first means the double-click must change the day again for the last
    // check to pass.
    click(v->cmdJiLuRiQi.at(0));
    const QRect r = v->lstXueXiJiLu->visualItemRect(march);
    // The item's rectangle is in viewport coordinates, so it is mapped into the viewer's own
    // coordinates before the double-click is sent to its window.
    QTest::mouseDClick(v->windowHandle(), Qt::LeftButton, {}, v->lstXueXiJiLu->viewport()->mapTo(v, r.center()));
    EXPECT_EQ(v->shownDay(), QStringLiteral("2024_03_01"));
}

TEST_F(Viewer, TheRecordBoxRefusesTypingAndTheRightButton)
{
    writeOn(kToday, {QStringLiteral("today")});
    frmXueXiJiLu *v = open();
    const QString before = shownText(v);
    v->txtXueXiJiLu->setFocus();
    // Typing, Backspace and Ctrl+V each raise one notice, three in all, and the text stays as it
    // was.
    QTest::keyClick(v->windowHandle(), Qt::Key_X);
    QTest::keyClick(v->windowHandle(), Qt::Key_Backspace);
    QTest::keyClick(v->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(notices.size(), 3);
    for (const auto &n : notices) {
        EXPECT_EQ(n.title, QStringLiteral("提醒"));
        EXPECT_EQ(n.text, QStringLiteral("禁止修改"));
    }
    QTest::keyClick(v->windowHandle(), Qt::Key_Up); // moving the caret is not editing
    EXPECT_EQ(notices.size(), 3);

    click(v->txtXueXiJiLu->viewport(), Qt::RightButton);
    ASSERT_EQ(notices.size(), 4);
    EXPECT_EQ(notices.last().text, QStringLiteral("禁用鼠标右键"));
    EXPECT_EQ(notices.last().title, QStringLiteral("提醒"));
    EXPECT_EQ(shownText(v), before);
}

// 600 twips is 40 pixels at 15 twips per pixel (1440 twips per inch at 96 dpi). A window height of
// listTop + 39 leaves the list 39 pixels and hides it; listTop + 40 shows it at exactly 40.
TEST_F(Viewer, TheListHidesWhenThePanelLeavesItLessThan600Twips)
{
    QPixmap side(8, 8);
    side.fill(Qt::darkCyan);
    SetViewerSidePicture(side);
    frmXueXiJiLu *v = open();
    EXPECT_EQ(v->picCeBian->picture().toImage(), side.toImage());
    v->resize(640, 600);
    ASSERT_TRUE(v->lstXueXiJiLu->isVisible());
    const int listTop = v->lstXueXiJiLu->y();
    // The list's bottom edge meets the bottom of the side picture, and the text area takes the
    // width left of a 180-pixel side panel.
    EXPECT_EQ(v->lstXueXiJiLu->geometry().bottom() + 1, v->picCeBian->height());
    EXPECT_EQ(v->txtXueXiJiLu->parentWidget()->geometry(), QRect(0, 0, 640 - 180, 600));

    v->resize(640, listTop + 39);
    EXPECT_FALSE(v->lstXueXiJiLu->isVisible());
    v->resize(640, listTop + 40);
    EXPECT_TRUE(v->lstXueXiJiLu->isVisible());
    EXPECT_EQ(v->lstXueXiJiLu->height(), 40);
}

TEST_F(Viewer, ClosingReturnsToTheWindowThatOpenedIt)
{
    QWidget wordDrill;
    wordDrill.setGeometry(200, 150, 500, 400);
    wordDrill.show();
    reader->hide();

    QPointer<frmXueXiJiLu> v = open(&wordDrill, ViewerReturn::ToOpener);
    // While a viewer opened with ToOpener is showing, FanHuiBiaoJi() returns "danci". It is
    // cleared when the viewer closes.
    EXPECT_EQ(FanHuiBiaoJi(), QStringLiteral("danci"));
    // The viewer takes the opener's place and size and hides it. The reader's stop function is not
    // called, because the reader did not open it.
    EXPECT_FALSE(wordDrill.isVisible());
    EXPECT_EQ(v->pos(), wordDrill.pos());
    EXPECT_EQ(v->size(), wordDrill.size());
    EXPECT_EQ(readerStops, 0);
    EXPECT_EQ(OpenStudyRecordViewer(), v.data()); // one viewer at a time

    click(v->cmdFanHui);
    // The viewer deletes itself on close, so deferred deletes are flushed before the QPointer is
    // checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(v.isNull());
    EXPECT_TRUE(wordDrill.isVisible());
    EXPECT_FALSE(reader->isVisible());
    EXPECT_TRUE(FanHuiBiaoJi().isEmpty());

    // The sentence drill lends its place as it closes, but the way back is the reader.
    v = open(&wordDrill, ViewerReturn::ToReader);
    EXPECT_TRUE(FanHuiBiaoJi().isEmpty());
    v->close();
    EXPECT_TRUE(reader->isVisible());
    EXPECT_FALSE(wordDrill.isVisible());
}

TEST_F(Viewer, OpenedFromTheReaderItStopsWhatRunsAndGivesThePlaceBack)
{
    frmXueXiJiLu *v = open();
    // Opening from the reader calls the host's stop function exactly once and hides the reader.
    EXPECT_EQ(readerStops, 1);
    EXPECT_FALSE(reader->isVisible());
    EXPECT_EQ(v->windowTitle(), QStringLiteral("每日学习记录"));
    EXPECT_EQ(v->pos(), reader->pos());
    EXPECT_EQ(v->size(), reader->size());
    EXPECT_TRUE(v->testAttribute(Qt::WA_DeleteOnClose));

    // A word drill that closed while the viewer was open is not waited for.
    auto drill = std::make_unique<QWidget>();
    v->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(reader->isVisible());
    // The opener is destroyed while the viewer is still open; closing must then fall back to the
    // reader and still clear FanHuiBiaoJi().
    v = open(drill.get(), ViewerReturn::ToOpener);
    drill.reset();
    v->close();
    EXPECT_TRUE(reader->isVisible());
    EXPECT_TRUE(FanHuiBiaoJi().isEmpty());
}

TEST_F(Viewer, BadDiaryFilesShowTheTamperNoticePerBadLine)
{
    writeOn(kToday, {QStringLiteral("good one"), QStringLiteral("good two")});
    QFile today(dayFile(kToday));
    ASSERT_TRUE(today.open(QIODevice::Append));
    // Appended after two good records: a line that is no record, a short line, an empty line and a
    // line of Z's. In the expected text, 0 and 1 are good, 2 and 3 are tampered, number 4 (the
    // empty line) is skipped but still counted, and 5 is tampered.
    today.write("garbage that is no record\r\nABC\r\n\r\nZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ\r\n");
    today.close();
    // Copied under another day's name, all five non-empty lines show as tampered, including the
    // two that were good under their own day, since the comment calls this another day's key.
    QFile::copy(dayFile(kToday), dayFile(QStringLiteral("2024_03_10"))); // another day's key
    QFile(dayFile(QStringLiteral("2024_03_11"))).open(QIODevice::WriteOnly); // empty

    const QString bad = mdlFileBinText::kTamperedLine;
    frmXueXiJiLu *v = open();
    EXPECT_EQ(shownText(v), QStringLiteral("    0 ◆09:00:00 good one\n    1 ◆09:01:00 good two\n    2 ") + bad
                                + QStringLiteral("\n    3 ") + bad + QStringLiteral("\n    5 ") + bad
                                + QStringLiteral("\n"));

    // The list runs in date order: row 0 is 2024-03-10, row 1 is 2024-03-11 and row 2 is today.
    v->lstXueXiJiLu->setCurrentRow(0);
    click(v->cmdJiLuRiQi.at(3));
    EXPECT_EQ(v->shownDay(), QStringLiteral("2024_03_10"));
    EXPECT_EQ(shownText(v).count(bad), 5);
    EXPECT_FALSE(shownText(v).contains(QStringLiteral("good")));

    v->lstXueXiJiLu->setCurrentRow(1);
    click(v->cmdJiLuRiQi.at(3));
    EXPECT_EQ(v->shownDay(), QStringLiteral("2024_03_11"));
    // An empty day file shows an empty box, not "没有记录", which appears only for days without a
    // file.
    EXPECT_EQ(shownText(v), QString());
}

TEST_F(Viewer, TheChartShowsScoresByDayAndCountsTheLinesItLeftOut)
{
    const auto summary = [](const char *kind, int percent) {
        return QStringLiteral("停止测试（%1）,全部完成。第1页～第2页。本次累计：共3个，3个选对，1次选错，0次提示；分数：%2%")
            .arg(QString::fromUtf8(kind))
            .arg(percent);
    };
    const QString rule = QString(90, QLatin1Char('='));
    writeOn(QStringLiteral("2024_03_12"), {summary("听力", 75), rule, summary("认知", 60), rule});
    writeOn(QStringLiteral("2024_03_13"), {QStringLiteral("开始学习")}); // no test that day
    writeOn(QStringLiteral("2024_03_14"),
            {summary("单词", -20), rule, summary("排序", 90), rule, summary("听力", 100), rule});
    tamperLine(QStringLiteral("2024_03_14"), 2); // the sentence drill's summary
    tamperLine(QStringLiteral("2024_03_14"), 3);
    tamperLine(QStringLiteral("2024_03_12"), 1);

    frmXueXiJiLu *v = open();
    EXPECT_EQ(v->scoreViewButton->text(), QStringLiteral("成绩图表"));
    click(v->scoreViewButton);
    ASSERT_TRUE(v->scoresShown());
    EXPECT_EQ(v->scoreViewButton->text(), QStringLiteral("学习记录"));
    EXPECT_EQ(v->viewStack->currentWidget(), v->scoreView);

    const QVector<DayScores> &history = v->scoreView->chart()->history();
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history.at(0).day, QDate(2024, 3, 12));
    ASSERT_EQ(history.at(0).scores.size(), 2);
    EXPECT_EQ(history.at(0).scores.at(1).kind, TestKind::Recognition);
    EXPECT_EQ(history.at(0).tamperedLines, 1);
    ASSERT_EQ(history.at(1).scores.size(), 2);
    // A negative score is kept as written: -20 is not clamped to 0.
    EXPECT_EQ(history.at(1).scores.at(0).percent, -20);
    EXPECT_EQ(history.at(1).scores.at(1).kind, TestKind::Listening);
    EXPECT_EQ(history.at(1).tamperedLines, 2);
    EXPECT_EQ(v->scoreView->note()->text(), QStringLiteral("有2天共3条记录被人为更改过，没有计入图表。"));
    // A valid grab size shows that the chart can paint its data offscreen.
    EXPECT_TRUE(v->scoreView->chart()->grab().size().isValid());

    click(v->scoreViewButton);
    EXPECT_FALSE(v->scoresShown());
    EXPECT_EQ(v->viewStack->currentWidget(), v->txtXueXiJiLu);
}

TEST_F(Viewer, AFullScreenReaderGivesABorderlessMaximisedViewer)
{
    // The host's last function now answers true, and the viewer opens maximised, frameless and
    // without a title.
    ReaderHandOver::setHost({reader.get(), [this] { ++readerStops; }, [] { return true; }});
    frmXueXiJiLu *v = open();
    EXPECT_TRUE(v->isMaximized());
    EXPECT_TRUE(v->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(v->windowTitle().isEmpty());
}

} // namespace
