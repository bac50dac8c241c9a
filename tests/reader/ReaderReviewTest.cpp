// The reader offscreen: start-up hints and the first paint, focus after a page turn, hover
// reading, sentence groups with large numbers, and pages without printed numbers.
#include "ReaderFixture.h"

#include "audio/StretchPlayer.h"
#include "content/mdlIniFile.h"
#include "reader/frmDialog.h"
#include "ui/PushButton.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

using korvana::test::readerItem;
using korvana::test::readerPage;
using korvana::test::waitFor;

namespace {

using ReaderReview = korvana::test::ReaderFixture;

// The same text that speedHintPlacementFault looks for; the tests compare the bubble's label with
// it to tell the speed hint apart from other bubble texts.
const QString kSpeedHint = QStringLiteral("点击右侧的红色框可以调整朗读语速");

// The widget's rectangle in screen coordinates: its top-left mapped through mapToGlobal, with its
// size kept. This makes it comparable with the bubble's frameGeometry, which is already on the
// screen.
QRect globalRect(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

} // namespace

TEST_F(ReaderReview, TheSpeedHintStaysUntilTheZoomChangesAndHidesNoListenerControl)
{
    loadBook({readerPage("p", 1, 2, 2)}, {readerItem(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    // The fixture's default 550 x 500 shows the page at natural size; this narrower window shrinks
    // it to 25 %.
    start(QSize(350, 500)); // the page at 25 %
    frmDialog *bubble = mdlDialog::Bubble();
    ASSERT_EQ(w->controls().lblBiLi->text(), QStringLiteral("25%"));
    EXPECT_EQ(bubble->lblDialog->text(), kSpeedHint);

    // The hint points at the two listener labels without covering them.
    const QRect hint = bubble->frameGeometry();
    EXPECT_FALSE(hint.intersects(globalRect(w->controls().lblYinLiang)));
    EXPECT_FALSE(hint.intersects(globalRect(w->controls().lblYuSu)));

    // Taller at the same width: another layout pass at the same zoom keeps the speed hint.
    w->resize(350, 560);
    // The window is 60 px taller at the same width, so the page moves down by 30, from 125 to 155,
    // and stays centred vertically. Waiting for that y shows that the new layout pass has run.
    ASSERT_TRUE(waitFor([&] { return w->controls().imgShuYe->y() == 155; }, 5000));
    // Lets any later queued events run, so a pass that replaced the hint would have done so before
    // the text is checked.
    QTest::qWait(100);
    EXPECT_EQ(w->controls().lblBiLi->text(), QStringLiteral("25%"));
    EXPECT_EQ(bubble->lblDialog->text(), kSpeedHint);

    // A real change of zoom brings the zoom hint.
    w->resize(550, 500);
    // The window goes through 100 % first, so the next resize starts from a known zoom and is a
    // real change.
    ASSERT_TRUE(waitFor([&] { return w->controls().lblBiLi->text() == QStringLiteral("100%"); }, 5000));
    w->resize(450, 500);
    ASSERT_TRUE(waitFor([&] { return w->controls().lblBiLi->text() != QStringLiteral("100%"); }, 5000));
    EXPECT_EQ(bubble->lblDialog->text(), QStringLiteral("放大窗口让书页更清楚！"));
}

TEST_F(ReaderReview, TheSpeedHintLiesLeftOfTheSpeedBoxAndHidesNoControl)
{
    // The window each book's first page gives at start-up: a single page, and a double page
    // (wider than tall).
    struct Book
    {
        const char *name;
        int widthTwips;
        int heightTwips;
    };
    // Page sizes are in twips, 15 to a pixel here. 6000 x 7500 gives a 400 x 500 picture, and 9000
    // x 6000 gives 600 x 400, which is wider than tall.
    for (const Book &book : {Book{"a single page", 6000, 7500}, Book{"a double page", 9000, 6000}}) {
        korvana::test::PageRow page = readerPage("p", 1, 2, 3);
        page.right = book.widthTwips;
        page.bottom = book.heightTwips;
        page.picture = korvana::test::pagePicture(book.widthTwips / 15, book.heightTwips / 15);
        loadBook({page}, {readerItem(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
        // No start() and no resize: the window keeps the start-up size the first page gives it,
        // which is the case being checked.
        w = std::make_unique<frmXiaoXueEn>();
        w->Form_Load();
        w->show();
        ASSERT_TRUE(waitFor([&] { return w->isLaidOut(); }, 5000)) << book.name;
        EXPECT_EQ(korvana::test::speedHintPlacementFault(*w), "") << book.name;
        // Undoes each book as TearDown would, so the next book starts with no window, no bubble
        // and no book loaded.
        w->closeByProgram();
        w.reset();
        mdlDialog::UnloadBubble();
        mdlDataBase::resetBook();
    }
}

TEST_F(ReaderReview, ThePageIsFittedBeforeTheFirstPaint)
{
    loadBook({readerPage("p", 1, 2, 2)}, {readerItem(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    w = std::make_unique<frmXiaoXueEn>();
    w->Form_Load();
    w->resize(350, 500);
    // show() runs no events, so the fit seen below must have been done synchronously, before any
    // paint.
    w->show(); // no event has run yet: nothing painted, no layout pass
    const korvana::reader::ReaderControls &c = w->controls();
    EXPECT_FALSE(w->isLaidOut());
    EXPECT_TRUE(c.picShuYe->rect().contains(c.imgShuYe->geometry())) << c.imgShuYe->geometry().width();
    EXPECT_EQ(c.imgShuYe->geometry(), QRect(0, 125, 200, 250));
    EXPECT_EQ(c.lblBiLi->text(), QStringLiteral("25%"));
    // The next-page image ends on the page image's last column, 0 + 200 - 1.
    EXPECT_EQ(c.imgFanYe[1]->geometry().right(), 199);
}

TEST_F(ReaderReview, ReturnAfterClickingNextPageDoesNotJumpBack)
{
    loadBook({readerPage("p", 1, 2, 2), readerPage("q", 2, 3, 3)},
             {readerItem(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    start();
    ASSERT_EQ(key(), QStringLiteral("p"));
    ASSERT_EQ(w->controls().txtTiaoYe->text(), QStringLiteral("2"));
    QWidget *next = w->controls().cmdFanYe[1];
    // The click goes through the window at the button's centre, as a user's click would, so focus
    // moves as it would for real.
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, next->mapTo(w.get(), next->rect().center()));
    ASSERT_EQ(key(), QStringLiteral("q"));
    EXPECT_NE(w->focusWidget(), w->controls().txtTiaoYe);
    // If the jump box had kept focus with its old number, Return could act on it and send the
    // reader back to p.
    QTest::keyClick(w->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(key(), QStringLiteral("q"));
}

TEST_F(ReaderReview, RestingOnARegionReadsItOnceAndMovingWithinItDoesNotRestartIt)
{
    loadBook({readerPage("p", 1, 2, 2)}, {readerItem(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0),
                                          readerItem(2, "p", 2, QRect(600, 3000, 3000, 900), 3.0, 4.0)});
    start();
    ASSERT_TRUE(w->options().yidaolangdu); // on by default
    // Counts items handed over for playing; each read of a region adds one.
    QSignalSpy played(w.get(), &frmXiaoXueEn::itemHandedOver);

    QTest::mouseMove(w->windowHandle(), centre(1));
    ASSERT_EQ(played.count(), 1);
    EXPECT_TRUE(w->stretchPlayer().isPlaying());
    // The play start equals the item's start time, 1.0, given to readerItem.
    EXPECT_FLOAT_EQ(modBass::state().DuanQiDian, 1.0f);
    QTest::mouseMove(w->windowHandle(), centre(1) + QPoint(5, 3));
    QTest::mouseMove(w->windowHandle(), centre(1) + QPoint(-7, 1));
    EXPECT_EQ(played.count(), 1);

    // Onto another region: that one is read; back onto the bare page and into the first
    // region again: it is read once more.
    QTest::mouseMove(w->windowHandle(), centre(2));
    EXPECT_EQ(played.count(), 2);
    EXPECT_FLOAT_EQ(modBass::state().DuanQiDian, 3.0f);
    const QRect page = w->controls().imgShuYe->geometry();
    // A spot 60 px inside the page's bottom-right corner, away from both regions. Resting there
    // clears the current region, so that coming back to region 1 reads it again.
    QTest::mouseMove(w->windowHandle(), w->controls().picShuYe->mapTo(w.get(), page.bottomRight() - QPoint(60, 60)));
    QTest::mouseMove(w->windowHandle(), centre(1));
    EXPECT_EQ(played.count(), 3);

    // Switched off, resting reads nothing.
    ReaderOptions o = w->options();
    o.yidaolangdu = false;
    w->setOptions(o);
    QTest::mouseMove(w->windowHandle(), centre(2));
    EXPECT_EQ(played.count(), 3);
}

TEST_F(ReaderReview, SentenceGroupsWithLargeNumbersPlayAndFrameTogether)
{
    // The largest value is the maximum of a 32-bit int, so group numbers that large must still
    // match.
    for (const double group : {1234567.0, 2147483647.0}) {
        korvana::test::ItemRow first = readerItem(11, "p", 1, QRect(600, 600, 3000, 900), 0.5, 2.0);
        korvana::test::ItemRow second = readerItem(12, "p", 2, QRect(900, 1600, 3000, 900), 1.2, 1.6);
        first.group = group;
        second.group = group;
        first.english = QStringLiteral("Hello, I'm Sam.");
        first.chinese = QStringLiteral("你好，我是萨姆。");
        loadBook({readerPage("p", 1, 2, 2)}, {first, second});
        start();
        setOption(&ReaderOptions::yidaolangdu, false);
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, centre(2));
        // Clicking the second item plays the whole group: from the earliest start, 0.5, to the
        // latest end, 2.0, not the second item's own 1.2 to 1.6.
        EXPECT_FLOAT_EQ(modBass::state().DuanQiDian, 0.5f) << group;
        EXPECT_FLOAT_EQ(modBass::state().DuanZhongDian, 2.0f) << group;
        EXPECT_EQ(w->regions().frames().size(), 3u) << group;
        // The bubble for region 2 shows the group's Chinese line, then the English, joined by
        // CRLF.
        EXPECT_EQ(w->pointReading().bubbleText(2), QStringLiteral("你好，我是萨姆。\r\nHello, I'm Sam.")) << group;
        w->closeByProgram();
        w.reset();
        mdlDataBase::resetBook();
    }
}

TEST_F(ReaderReview, APageWithoutPrintedNumbersDoesNotCountAsTheContents)
{
    // Page c has printed numbers of 0 and page n has null ones. Only c should count as the
    // contents page.
    loadBook({readerPage("c", 1, 0, 0), readerPage("n", 2, QVariant(), QVariant()), readerPage("p", 3, 2, 2)},
             {readerItem(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    start();
    ASSERT_EQ(key(), QStringLiteral("p"));
    QTest::mouseClick(w->controls().cmdFanYe[0], Qt::LeftButton);
    ASSERT_EQ(key(), QStringLiteral("n"));
    // From n, the contents button has to pass over n, the page with null numbers, to reach c.
    QTest::mouseClick(w->controls().cmdMuLu, Qt::LeftButton);
    EXPECT_EQ(key(), QStringLiteral("c"));
    QTest::mouseClick(w->controls().cmdFanYe[1], Qt::LeftButton);
    EXPECT_EQ(w->TiaoDaoYe(0), 1);
    EXPECT_EQ(key(), QStringLiteral("c"));
}

TEST_F(ReaderReview, AScreenReaderSeesRegionsAsButtonsNamedByTheirTextAndCanPressThem)
{
    korvana::test::ItemRow noEnglish = readerItem(2, "p", 2, QRect(600, 3000, 3000, 900), 3.0, 4.0);
    noEnglish.english = QVariant();
    loadBook({readerPage("p", 1, 2, 2)}, {readerItem(1, "p", 1, QRect(600, 600, 3000, 900), 1.0, 2.0), noEnglish});
    start();
    // Hover reading is off, so the pointer cannot start a read and the spy counts only the
    // accessible press.
    setOption(&ReaderOptions::yidaolangdu, false);
    QAccessibleInterface *region = QAccessible::queryAccessibleInterface(w->regions().region(1));
    ASSERT_TRUE(region);
    EXPECT_EQ(region->role(), QAccessible::Button);
    EXPECT_EQ(region->text(QAccessible::Name), QStringLiteral("Hello."));
    // Region 2 has no English, so its accessible name falls back to the Chinese text.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w->regions().region(2))->text(QAccessible::Name),
              QStringLiteral("你好。"));
    QSignalSpy played(w.get(), &frmXiaoXueEn::itemHandedOver);
    ASSERT_TRUE(region->actionInterface());
    // Pressing through the accessibility action plays the item just as a click would, from its
    // start time of 1.0.
    region->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(played.count(), 1);
    EXPECT_FLOAT_EQ(modBass::state().DuanQiDian, 1.0f);
}
