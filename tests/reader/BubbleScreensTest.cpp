// The bubble on a desktop of two screens of other sizes than the usual test screen
// (1024 x 600 and, to its right, 1366 x 768): it keeps to the screen of its anchor.

#include "reader/frmDialog.h"
#include "reader/mdlDialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class BubbleScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        ASSERT_EQ(screens.size(), 2) << "the offscreen screen configuration was not loaded";
        ASSERT_EQ(screens[0]->geometry(), QRect(0, 0, 1024, 600));
        ASSERT_EQ(screens[1]->geometry(), QRect(1024, 0, 1366, 768));
    }
    void TearDown() override { mdlDialog::UnloadBubble(); }
};

TEST_F(BubbleScreens, WithoutAnAnchorTheBubbleUsesThePrimaryScreen)
{
    mdlDialog::ShowBubble(QStringLiteral("bottom right"), nullptr, 2, 10, true, 4, 0);
    frmDialog *b = mdlDialog::Bubble();
    EXPECT_EQ(b->geometry().bottomRight(), QPoint(1023, 599));
    mdlDialog::ShowBubble(QStringLiteral("centre"), nullptr, 1, 10, true, 1, 0);
    EXPECT_EQ(b->x(), (1024 - b->width()) / 2);
    EXPECT_EQ(b->y(), (600 - b->height()) / 2);
}

TEST_F(BubbleScreens, AnAnchorOnTheSecondScreenKeepsTheBubbleThere)
{
    QWidget anchor;
    anchor.setGeometry(1024 + 1200, 650, 150, 100); // near the wide screen's bottom-right
    anchor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
    // Left edges aligned and below: slides left to the screen's right edge, flips above.
    mdlDialog::ShowBubble(QStringLiteral("on the wide screen\n在宽屏上"), &anchor, 0, 10, true, 4, 0);
    frmDialog *b = mdlDialog::Bubble();
    EXPECT_EQ(b->x(), 1024 + 1366 - b->width());
    EXPECT_EQ(b->y(), 650 - b->height());
}

TEST_F(BubbleScreens, AnAnchorAtTheSmallScreensEdgeDoesNotSpillOntoTheOther)
{
    QWidget anchor;
    anchor.setGeometry(960, 300, 60, 40);
    anchor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
    mdlDialog::ShowBubble(QStringLiteral("edge of the small screen"), &anchor, 0, 10, true, 2, 0);
    frmDialog *b = mdlDialog::Bubble();
    EXPECT_EQ(b->geometry().right(), 1023);
    // Over the bottom edge: lowered by a quarter of its height.
    EXPECT_EQ(b->y(), 340 - b->height() + b->height() / 4);
}

} // namespace
