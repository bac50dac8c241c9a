// Window behaviour that needs a real X server and window manager: the bubble leaves the
// focus where it was, the message box follows a real drag, and a real click answers a
// box while MegBox waits. Input comes from xdotool, as from a pupil's mouse.

#include "reader/frmDialog.h"
#include "reader/mdlDialog.h"
#include "../MessageBoxTestSupport.h"
#include "ui/frmMsgBox.h"
#include "ui/ReaderHandOver.h"
#include "ui/mdlMegBox.h"
#include "DesktopDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using korvana::test::pointerTo;
using korvana::test::xdotool;

// A screenshot of the whole screen when a folder for them is given.
void screenshot(const char *name)
{
    const QString folder = qEnvironmentVariable("KORVANA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QTest::qWait(300);
    korvana::test::runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                      folder + QLatin1Char('/') + QString::fromLatin1(name)});
}

class XvfbWindows : public ::testing::Test
{
protected:
    void TearDown() override { mdlDialog::UnloadBubble(); }
};

TEST_F(XvfbWindows, ShowingTheBubbleLeavesTheFocusWhereItWas)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Reader"));
    auto *edit = new QLineEdit(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    window.setGeometry(200, 150, 500, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pointerTo(QPoint(1270, 790)); // well away from where the bubble appears

    mdlDialog::ShowBubble(QStringLiteral("苹果\nan apple"), &window, 1, 10, false, 4, 0);
    frmDialog *bubble = mdlDialog::Bubble();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bubble));
    QTest::qWait(500);
    screenshot("bubble.png");

    EXPECT_TRUE(bubble->isVisible());
    EXPECT_FALSE(bubble->tmrTransparent->isActive()); // the pointer is not over it
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    const QString active = xdotool({QStringLiteral("getactivewindow")});
    EXPECT_EQ(active.toULongLong(), static_cast<qulonglong>(window.winId()));
    // Keys typed now still go to the pupil's window.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("abc")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->text() == QStringLiteral("abc"); }, 3000)) << edit->text().toStdString();
    // The bubble is kept above other windows by the window manager.
    const QString state = korvana::test::runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(bubble->winId()),
                                                                          QStringLiteral("_NET_WM_STATE")})
                              .out;
    EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << state.toStdString();
    EXPECT_TRUE(bubble->isVisible());

    // Moving the real pointer over it starts the fade.
    pointerTo(bubble->geometry().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bubble->tmrTransparent->isActive() || !bubble->isVisible(); }, 3000));
}

TEST_F(XvfbWindows, TheMessageBoxFollowsADragByItsPanelAndAnswersARealClick)
{
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Owner"));
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    QPoint moved(-1, -1);
    QPoint before(-1, -1);
    int ownerTicks = 0;
    QTimer ownerTimer;
    QObject::connect(&ownerTimer, &QTimer::timeout, [&] { ++ownerTicks; });
    ownerTimer.start(20);

    QTimer::singleShot(0, [&] {
        frmMsgBox *box = korvana::test::shownMessageBox();
                if (!box) {
            ADD_FAILURE() << "no message box is shown";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        QTest::qWait(300);
        screenshot("msgbox.png");

        // Drag by a point of the panel that is no control.
        before = box->pos();
        const QPoint from = box->mapToGlobal(QPoint(12, 45));
        pointerTo(from);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 4; ++step)
            pointerTo(from + QPoint(15 * step, 10 * step));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        (void)QTest::qWaitFor([&] { return box->pos() == before + QPoint(60, 40); }, 3000);
        moved = box->pos();

        // A real click on 取消 while MegBox waits.
        pointerTo(box->btnMessage[1]->mapToGlobal(box->btnMessage[1]->rect().center()));
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
    });
    const qint16 answer = mdlMegBox::MegBox(&owner, QStringLiteral("你确定要退出吗？"),
                                            QStringLiteral("^确定&^取消&@0#"), QStringLiteral("Korvana"));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(moved, before + QPoint(60, 40));
    EXPECT_GT(ownerTicks, 5);
    // The owner is in front again.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&owner));
}

TEST_F(XvfbWindows, AWindowTakingAnothersPlaceLandsOnItsFrameEveryTime)
{
    // The reader, and a drill that took its place, near the top of the screen; the record
    // viewer, made anew at each opening, takes the drill's place and gives it back.
    QWidget reader;
    reader.setWindowTitle(QStringLiteral("Reader"));
    reader.setGeometry(300, 200, 500, 400);
    reader.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reader));
    korvana::ui::ReaderHandOver::setHost({&reader, {}, [] { return false; }});
    QWidget drill;
    drill.setWindowTitle(QStringLiteral("Drill"));
    drill.resize(640, 480);
    korvana::ui::ReaderHandOver::takeReaderPlace(&drill);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&drill));
    const QString drillId = QString::number(drill.winId());
    // Moved by the window manager, as a pupil's drag would, to (125, 20) outside.
    xdotool({QStringLiteral("windowmove"), drillId, QStringLiteral("125"), QStringLiteral("20")});
    QRect place;
    ASSERT_TRUE(korvana::test::waitUntil([&] {
        place = korvana::test::frameRect(drillId);
        return place.topLeft() == QPoint(125, 20) || korvana::test::windowRect(drillId).topLeft() == QPoint(125, 20);
    }, 5000));
    place = korvana::test::frameRect(drillId);

    for (int opening = 1; opening <= 12; ++opening) {
        auto viewer = std::make_unique<QWidget>();
        viewer->setWindowTitle(QStringLiteral("Viewer %1").arg(opening));
        korvana::ui::ReaderHandOver::takePlaceOf(&drill, viewer.get());
        // The program is busy for a while as the viewer reads its diary files; the window
        // manager frames the window meanwhile.
        QThread::msleep(static_cast<unsigned long>(opening % 4) * 40);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.get())) << opening;
        const QString id = QString::number(viewer->winId());
        QRect shown;
        // Settled: the same outer rectangle twice, 200 ms apart.
        (void)korvana::test::waitUntil([&] {
            const QRect a = korvana::test::frameRect(id);
            QTest::qWait(200);
            shown = korvana::test::frameRect(id);
            return a == shown;
        }, 5000);
        EXPECT_EQ(shown, place) << "opening " << opening << ": at " << shown.x() << ',' << shown.y() << ' '
                                << shown.width() << 'x' << shown.height();
        korvana::ui::ReaderHandOver::giveBackTo(viewer.get(), &drill);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&drill)) << opening;
    }
    korvana::ui::ReaderHandOver::clearHost();
}

TEST_F(XvfbWindows, AltF4ClosesTheMessageBoxWithoutAChoice)
{
    QTimer::singleShot(0, [] {
        frmMsgBox *box = korvana::test::shownMessageBox();
                if (!box) {
            ADD_FAILURE() << "no message box is shown";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
    });
    EXPECT_EQ(mdlMegBox::MegBox(nullptr, QStringLiteral("已经在桌面建立好了快捷方式。"), QStringLiteral("^确定&@0#"),
                                QStringLiteral("Korvana")),
              -1);
}

} // namespace
