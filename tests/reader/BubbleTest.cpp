// The text bubble window on the offscreen platform: sizing, colours, the same-text rule,
// the hide timer, the fade, the blinking frame and the mouse and key rules. Timers are
// driven by calling their handlers, so nothing waits for real seconds.

#include "reader/frmDialog.h"
#include "reader/mdlDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using mdlDialog::ShowBubble;

class Bubble : public ::testing::Test
{
protected:
    void TearDown() override
    {
        mdlDialog::UnloadBubble();
        mdlDialog::SetBubbleFontSize(frmDialog::DefaultFontSize);
    }
    static frmDialog *bubble() { return mdlDialog::Bubble(); }
    // The item text beside a window, as the reader shows it.
    static void showText(const QString &text, QWidget *anchor = nullptr, bool refresh = false)
    {
        ShowBubble(text, anchor, 1, 10, refresh, 0, 0);
    }
};

TEST_F(Bubble, ShowsTheTextSizedToItAndStoresTheParameters)
{
    QWidget anchor;
    anchor.setGeometry(100, 200, 300, 150);
    anchor.show();
    ShowBubble(QStringLiteral("苹果\r\nan apple & a pear"), &anchor, 2, 7.5, true, 4, 3);
    frmDialog *b = bubble();
    EXPECT_EQ(b->lblDuiQi->text(), QStringLiteral("2"));
    EXPECT_EQ(b->lblDuiQiChuiZhi->text(), QStringLiteral("4"));
    EXPECT_EQ(b->lblXianShiMiao->text(), QStringLiteral("7.5"));
    EXPECT_TRUE(b->chkShuaXin->isChecked());
    EXPECT_EQ(b->lblTiShiCiShu->text(), QStringLiteral("3"));
    EXPECT_NE(b->lblHwnd->text(), QStringLiteral("0"));
    EXPECT_EQ(b->anchor(), &anchor);

    ASSERT_TRUE(b->isVisible());
    // Two lines, the ampersand as itself.
    EXPECT_EQ(b->txtDialog->toPlainText(), QStringLiteral("苹果\nan apple & a pear"));
    EXPECT_EQ(b->lblDialog->text(), QStringLiteral("苹果\nan apple & a pear"));
    // The title carries the text for screen readers and window tools.
    EXPECT_EQ(b->windowTitle(), QStringLiteral("苹果\nan apple & a pear"));
    // The window is the label plus its margins on every side; the text box lies on the label.
    const QRect label = b->lblDialog->geometry();
    EXPECT_EQ(label.topLeft(), QPoint(6, 4));
    EXPECT_EQ(b->size(), QSize(2 * 6 + label.width(), 2 * 4 + label.height()));
    EXPECT_EQ(b->txtDialog->geometry(), label);
    const QFontMetrics fm(b->lblDialog->font());
    EXPECT_GE(label.height(), 2 * fm.height() - 2);
    EXPECT_GE(label.width(), fm.horizontalAdvance(QStringLiteral("an apple & a pear")));
    // Right edges aligned, below the anchor; 7.5 s before it fades; full opacity 230.
    EXPECT_EQ(b->frameGeometry().right(), anchor.frameGeometry().right());
    EXPECT_EQ(b->y(), anchor.frameGeometry().bottom() + 1);
    EXPECT_EQ(b->tmrDialog->interval(), 7500);
    EXPECT_TRUE(b->tmrDialog->isActive());
    EXPECT_FALSE(b->tmrTransparent->isActive());
    EXPECT_EQ(b->FadeLevel(), 230);
    EXPECT_NEAR(b->windowOpacity(), 230 / 255.0, 1 / 255.0);
    // Topmost, and not a window that takes the focus when shown.
    EXPECT_TRUE(b->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(b->testAttribute(Qt::WA_ShowWithoutActivating));
    // The font stands in for Comic Sans MS at the default size.
    EXPECT_EQ(b->txtDialog->font().families().first(), QStringLiteral("Comic Neue"));
    EXPECT_EQ(b->txtDialog->font().pointSize(), 20);
}

TEST_F(Bubble, NewTextsAlternateTheGreenBackgrounds)
{
    QList<QColor> seen;
    for (const char *text : {"one", "two", "three"}) {
        showText(QString::fromLatin1(text));
        seen << bubble()->BackColor();
        EXPECT_EQ(bubble()->palette().color(QPalette::Window), bubble()->BackColor());
        EXPECT_EQ(bubble()->txtDialog->palette().color(QPalette::Base), bubble()->BackColor());
        EXPECT_EQ(bubble()->lblDialog->palette().color(QPalette::Window), bubble()->BackColor());
    }
    EXPECT_EQ(seen, (QList<QColor>{frmDialog::BackB, frmDialog::BackA, frmDialog::BackB}));
    EXPECT_EQ(frmDialog::BackA, QColor(0x80, 0xFF, 0x80));
    EXPECT_EQ(frmDialog::BackB, QColor(0x60, 0xFF, 0x60));
    // The text is dark blue.
    EXPECT_EQ(bubble()->txtDialog->palette().color(QPalette::Text), QColor(0x00, 0x00, 0x40));
}

TEST_F(Bubble, SameTextWithoutRefreshNeitherMovesNorRestarts)
{
    showText(QStringLiteral("Hello"));
    frmDialog *b = bubble();
    const QColor back = b->BackColor();
    b->move(b->pos() + QPoint(37, 21));
    const QPoint moved = b->pos();
    b->tmrDialog->stop(); // stands for "the timer has been running a while"
    showText(QStringLiteral("Hello"));
    EXPECT_EQ(b->pos(), moved);
    EXPECT_FALSE(b->tmrDialog->isActive());
    EXPECT_EQ(b->BackColor(), back);

    // With refresh: laid out, placed and timed again.
    showText(QStringLiteral("Hello"), nullptr, true);
    EXPECT_NE(b->pos(), moved);
    EXPECT_TRUE(b->tmrDialog->isActive());
    EXPECT_NE(b->BackColor(), back);

    // The same text while fading calls the fade off and restores full opacity.
    b->StartFade();
    for (int i = 0; i < 5; ++i)
        b->tmrTransparent_Timer();
    EXPECT_EQ(b->FadeLevel(), 215);
    showText(QStringLiteral("Hello"));
    EXPECT_FALSE(b->tmrTransparent->isActive());
    EXPECT_EQ(b->FadeLevel(), 230);
    EXPECT_NEAR(b->windowOpacity(), 230 / 255.0, 1 / 255.0);
    // ... and the next fade starts from 230 again.
    b->StartFade();
    b->tmrTransparent_Timer();
    EXPECT_EQ(b->FadeLevel(), 227);
}

TEST_F(Bubble, GoAwayAndEmptyTextFadeAShownBubbleOnly)
{
    for (const QString &goAway : {QStringLiteral("[要消失]"), QString()}) {
        // Nothing shown: nothing happens.
        ShowBubble(goAway, nullptr, 1, 10, true, 0, 0);
        EXPECT_FALSE(bubble()->isVisible());
        EXPECT_FALSE(bubble()->tmrTransparent->isActive());
        EXPECT_EQ(bubble()->lblDialog->text(), QString());

        showText(QStringLiteral("apple"));
        ShowBubble(goAway, nullptr, 1, 10, true, 0, 0);
        EXPECT_TRUE(bubble()->tmrTransparent->isActive());
        EXPECT_TRUE(bubble()->isVisible());
        EXPECT_EQ(bubble()->lblDialog->text(), QString());
        for (int i = 0; i < 77 && bubble()->isVisible(); ++i)
            bubble()->tmrTransparent_Timer();
        EXPECT_FALSE(bubble()->isVisible());
        EXPECT_EQ(bubble()->windowTitle(), QString());
    }
}

TEST_F(Bubble, HideTimeIsSecondsCappedAtSixty)
{
    struct Case
    {
        double seconds;
        int ms;
    };
    for (const Case &c : {Case{10, 10000}, Case{2.5, 2500}, Case{0.0004, 0}, Case{60, 60000}, Case{100, 60000},
                          Case{1e12, 60000}, Case{-3, 0}}) {
        ShowBubble(QStringLiteral("t%1").arg(c.seconds), nullptr, 1, c.seconds, false, 0, 0);
        EXPECT_EQ(bubble()->tmrDialog->interval(), c.ms) << c.seconds;
    }
    // When it fires the text goes and the fade starts.
    showText(QStringLiteral("bye"));
    bubble()->tmrDialog_Timer();
    EXPECT_FALSE(bubble()->tmrDialog->isActive());
    EXPECT_TRUE(bubble()->tmrTransparent->isActive());
    EXPECT_EQ(bubble()->lblDialog->text(), QString());
}

TEST_F(Bubble, FadeGoesFrom230InStepsOfThreeAndHidesAfter77)
{
    showText(QStringLiteral("fade me"));
    frmDialog *b = bubble();
    EXPECT_EQ(b->tmrTransparent->interval(), 20);
    b->StartFade();
    ASSERT_TRUE(b->tmrTransparent->isActive());
    int expected = 230;
    int steps = 0;
    while (b->isVisible() && steps < 100) {
        b->tmrTransparent_Timer();
        ++steps;
        expected -= 3;
        if (expected > 0) {
            ASSERT_EQ(b->FadeLevel(), expected);
            ASSERT_NEAR(b->windowOpacity(), expected / 255.0, 1 / 255.0);
            ASSERT_FALSE(b->tmrDialog->isActive());
        }
    }
    EXPECT_EQ(steps, 77);
    EXPECT_EQ(b->FadeLevel(), 0);
    EXPECT_FALSE(b->tmrTransparent->isActive());
    EXPECT_EQ(b->txtDialog->toPlainText(), QString());
    // A faded text shows again when asked for, at full opacity.
    showText(QStringLiteral("fade me"));
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->FadeLevel(), 230);
}

TEST_F(Bubble, FadeRunsOnItsOwnTimer)
{
    showText(QStringLiteral("quick"));
    bubble()->StartFade();
    // 77 steps of 20 ms; a loaded machine may take much longer.
    EXPECT_TRUE(QTest::qWaitFor([] { return !bubble()->isVisible(); }, 20000));
}

TEST_F(Bubble, NineBlinksShowTheFrameFourTimesAndEndHidden)
{
    struct Case
    {
        int blinks;
        int shows;
    };
    for (const Case &c : {Case{9, 4}, Case{3, 1}, Case{0, 0}, Case{-2, 0}}) {
        ShowBubble(QStringLiteral("look %1").arg(c.blinks), nullptr, 1, 10, true, 0, c.blinks);
        frmDialog *b = bubble();
        EXPECT_TRUE(b->tmrTiShi->isActive());
        EXPECT_EQ(b->tmrTiShi->interval(), 300);
        int shows = 0;
        bool wasShown = false;
        for (int tick = 0; tick < 15; ++tick) {
            b->tmrTiShi_Timer();
            const bool shown = !b->shpBianKuang->isHidden();
            if (shown && !wasShown)
                ++shows;
            wasShown = shown;
        }
        EXPECT_EQ(shows, c.shows) << c.blinks;
        EXPECT_TRUE(b->shpBianKuang->isHidden()) << c.blinks;
        // The frame runs along the window's edge.
        EXPECT_EQ(b->shpBianKuang->geometry(), QRect(1, 1, b->width() - 1, b->height() - 1));
    }
}

TEST_F(Bubble, MouseOverOrClickFadesRightButtonAndKeysHideAtOnce)
{
    showText(QStringLiteral("touch me"));
    frmDialog *b = bubble();
    QWindow *win = b->windowHandle();
    ASSERT_TRUE(win);

    // The mouse moving over the bubble starts the fade; moving away does not stop it.
    QTest::mouseMove(win, QPoint(b->width() / 2, b->height() / 2));
    EXPECT_TRUE(b->tmrTransparent->isActive());
    QTest::mouseMove(win, QPoint(b->width() + 50, b->height() + 50));
    EXPECT_TRUE(b->tmrTransparent->isActive());

    // A click on the text starts the fade.
    showText(QStringLiteral("click me"));
    EXPECT_FALSE(b->tmrTransparent->isActive());
    QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, b->txtDialog->geometry().center());
    EXPECT_TRUE(b->tmrTransparent->isActive());
    EXPECT_TRUE(b->isVisible());

    // The right button on the text hides the bubble at once.
    showText(QStringLiteral("right"));
    QTest::mousePress(win, Qt::RightButton, Qt::NoModifier, b->txtDialog->geometry().center());
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(b->windowTitle(), QString());
    EXPECT_FALSE(b->tmrTransparent->isActive());
    EXPECT_FALSE(b->tmrDialog->isActive());

    // A key in the text hides it at once too, and the same text may show again afterwards.
    showText(QStringLiteral("key"));
    QTest::keyClick(b->txtDialog, Qt::Key_A);
    EXPECT_FALSE(b->isVisible());
    showText(QStringLiteral("key"));
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->txtDialog->toPlainText(), QStringLiteral("key"));
}

TEST_F(Bubble, FontSizeComesFromTheSetterBeforeOrAfterLoading)
{
    mdlDialog::SetBubbleFontSize(28);
    EXPECT_FALSE(mdlDialog::IsLoaded());
    showText(QStringLiteral("size"));
    EXPECT_EQ(bubble()->lblDialog->font().pointSize(), 28);
    EXPECT_EQ(bubble()->txtDialog->font().pointSize(), 28);
    const int height28 = bubble()->height();
    mdlDialog::SetBubbleFontSize(12);
    showText(QStringLiteral("size"), nullptr, true);
    EXPECT_EQ(bubble()->fontSize(), 12);
    EXPECT_LT(bubble()->height(), height28);
    // Nonsense sizes fall back to the default.
    for (int bad : {0, -5, 1000}) {
        bubble()->setFontSize(bad);
        EXPECT_EQ(bubble()->fontSize(), 20) << bad;
    }
}

TEST_F(Bubble, AnAnchorThatIsGoneIsPlacedFromZeros)
{
    auto *anchor = new QWidget;
    anchor->setGeometry(500, 500, 100, 100);
    anchor->show();
    bubble()->setAnchor(anchor);
    delete anchor;
    bubble()->lblDuiQi->setText(QStringLiteral("1"));
    bubble()->lblDuiQiChuiZhi->setText(QStringLiteral("0"));
    bubble()->SetDialogCaption(QStringLiteral("orphan"));
    EXPECT_TRUE(bubble()->isVisible());
    EXPECT_EQ(bubble()->pos(), QPoint(0, 0));
}

TEST_F(Bubble, ChildAnchorsArePlacedByTheirScreenRectangle)
{
    QWidget window;
    window.setGeometry(200, 150, 400, 300);
    auto *button = new QWidget(&window);
    button->setGeometry(250, 200, 80, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // To the left of the button, centred on it vertically.
    ShowBubble(QStringLiteral("也可点上面的喇叭停止朗读"), button, 3, 10, true, 1, 9);
    const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
    frmDialog *b = bubble();
    EXPECT_EQ(b->x(), onScreen.left() - b->width());
    EXPECT_NEAR(b->y() + b->height() / 2.0, onScreen.top() + onScreen.height() / 2.0, 1.0);
}

} // namespace
