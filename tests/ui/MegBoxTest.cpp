// The message box: its button specification, layout, default button, countdown and the
// ways it is answered, with the real window on the offscreen platform.

#include "ui/Twips.h"
#include "MessageBoxTestSupport.h"
#include "ui/frmMsgBox.h"
#include "ui/mdlMegBox.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace mdlMegBox;

namespace {

// marker is the number read after '@' and is -1 when there is none. defaultButton is the resulting
// index and is -1 when there are no buttons.
struct SpecCase
{
    const char *name;
    const char *spec;
    QStringList captions;
    int marker;
    int defaultButton;
};

// Prints the spec text itself, so each case in a report is shown by its input.
void PrintTo(const SpecCase &c, std::ostream *os) { *os << c.spec; }

class ButtonSpecTable : public ::testing::TestWithParam<SpecCase>
{};

TEST_P(ButtonSpecTable, ParsesEntriesAndDefault)
{
    const SpecCase &c = GetParam();
    // Each caption lies between a '^' and the next '&', and the marker number ends at '#'.
    const ButtonSpec spec = ParseButtonSpec(QString::fromUtf8(c.spec));
    EXPECT_EQ(spec.captions, c.captions) << c.spec;
    EXPECT_EQ(spec.markerIndex, c.marker) << c.spec;
    // A marker from 0 to the last index is used as it stands; any other marker gives the last
    // button. For example "@5#" over two buttons gives 1.
    EXPECT_EQ(spec.defaultButton(), c.defaultButton) << c.spec;
}

INSTANTIATE_TEST_SUITE_P(
    MegBox, ButtonSpecTable,
    ::testing::Values(
        SpecCase{"TwoButtonsDefaultFirst", "^确定&^取消&@0#", {"确定", "取消"}, 0, 0},
        SpecCase{"OneButton", "^确定&@0#", {"确定"}, 0, 0},
        SpecCase{"TwoButtonsDefaultSecond", "^确定&^取消&@1#", {"确定", "取消"}, 1, 1},
        // No marker, or a marker beyond the last button: the last button is the default.
        SpecCase{"NoMarker", "^是&^否&^取消&", {"是", "否", "取消"}, -1, 2},
        SpecCase{"MarkerBeyondLast", "^是&^否&@5#", {"是", "否"}, 5, 1},
        SpecCase{"NegativeMarker", "^是&^否&@-1#", {"是", "否"}, -1, 1},
        // The number is read as a decimal value and rounded.
        SpecCase{"FractionRounded", "^a&^b&^c&@1.6#", {"a", "b", "c"}, 2, 2},
        SpecCase{"BlankBeforeNumber", "^a&^b&^c&@ 1#", {"a", "b", "c"}, 1, 1},
        // Text before a "^" or between an "&" and the next "^" is ignored.
        SpecCase{"TextOutsideEntries", "前言^是&中间^否&后记@0#", {"是", "否"}, 0, 0},
        SpecCase{"StrayAmpersands", "&&^a&x&^b&", {"a", "b"}, -1, 1},
        // A "#" without an "@" before it: the text before the "#" is the number.
        SpecCase{"HashWithoutAt", "^是&^否&#", {"是", "否"}, 0, 0},
        SpecCase{"HashWithoutAtLeadingDigits", "1^是&^否&#", {"是", "否"}, 1, 1},
        SpecCase{"AtAfterHash", "^是&^否&#@0", {"是", "否"}, -1, 1},
        // A "^" with no closing "&" makes no button.
        SpecCase{"UnclosedLastEntry", "^确定&^取消", {"确定"}, -1, 0},
        SpecCase{"OnlyUnclosedEntry", "^取消@0#", {}, 0, -1},
        SpecCase{"Empty", "", {}, -1, -1},
        SpecCase{"EmptyCaption", "^&", {""}, -1, 0}),
    [](const ::testing::TestParamInfo<SpecCase> &p) { return std::string(p.param.name); });

// Runs `whileOpen` on the box once MegBox has shown it, and returns MegBox's answer.
qint16 withBox(const QString &buttons, const std::function<void(frmMsgBox *)> &whileOpen,
               QWidget *owner = nullptr, const QString &message = QStringLiteral("你确定要退出吗？"))
{
    // MegBox shows the box and waits. A zero-delay timer queued beforehand runs once that wait
    // processes events, so whileOpen acts on the open box.
    QTimer::singleShot(0, [whileOpen] {
        frmMsgBox *box = korvana::test::shownMessageBox();
                // If no box is shown, the test fails here instead of using a null pointer.
                if (!box) {
            ADD_FAILURE() << "no message box is shown";
            return;
        }
        // Waiting for activation makes sure key clicks reach the box.
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        whileOpen(box);
    });
    // MegBox returns only after the box is answered. The result is the answering button's index,
    // or -1.
    return MegBox(owner, message, buttons, QStringLiteral("Korvana"));
}

QPoint centreInWindow(QWidget *w)
{
    // QTest mouse events on a window handle take window coordinates, so the widget's centre is
    // mapped into its top-level window.
    return w->mapTo(w->window(), w->rect().center());
}

void clickInWindow(QWidget *w)
{
    // The click goes through the window, which passes it to the child under that point, just as a
    // real click would.
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, centreInWindow(w));
}

class MegBoxWindow : public ::testing::Test
{
protected:
    // Resets the countdown interval after each test, so a short interval set by one test does not
    // carry into the next.
    void TearDown() override { SetCountdownInterval(0); }
};

TEST_F(MegBoxWindow, ButtonRowIsCentredWithFixedGaps)
{
    struct Row
    {
        const char *spec;
        int count;
    };
    for (const Row &row : {Row{"^确定&@0#", 1}, Row{"^确定&^取消&@0#", 2}, Row{"^是&^否&^取消&", 3}}) {
        withBox(QString::fromUtf8(row.spec), [&](frmMsgBox *box) {
            const QVector<double> lefts = box->ButtonLeftsTwips();
            ASSERT_GE(lefts.size(), row.count);
            // These are design sizes in twips: 1065 per button, a 4200 panel and 200 between
            // buttons. Three buttons span 3 × 1065 + 2 × 200 = 3595, which leaves 605, or 302.5 on
            // each side.
            const double width = 1065;
            const double panel = 4200;
            const double leftMargin = lefts[0];
            const double rightMargin = panel - (lefts[row.count - 1] + width);
            EXPECT_NEAR(leftMargin, rightMargin, 1.0) << row.spec;
            for (int i = 1; i < row.count; ++i)
                EXPECT_DOUBLE_EQ(lefts[i] - lefts[i - 1], width + 200) << row.spec;
            // The same in pixels, as shown: equal margins inside the panel.
            const QRect first = box->btnMessage[0]->geometry();
            const QRect last = box->btnMessage[row.count - 1]->geometry();
            // The same check in pixels, against the panel as it is laid out on screen.
            EXPECT_NEAR(first.left(), box->picBack->width() - (last.left() + last.width()), 1) << row.spec;
            int visible = 0;
            for (auto *b : box->btnMessage)
                visible += b->isVisible() ? 1 : 0;
            EXPECT_EQ(visible, row.count);
            // Closes the box so that withBox returns and the next row can open its own.
            box->picWindowState_Click();
        });
    }
}

TEST_F(MegBoxWindow, ShowsCaptionMessageAndFocusesTheDefaultButton)
{
    const qint16 answer = withBox(QStringLiteral("^确定&^取消&@1#"), [](frmMsgBox *box) {
        EXPECT_EQ(box->lblCaption->text(), QStringLiteral("Korvana"));
        EXPECT_EQ(box->lblMessage->text(), QStringLiteral("你确定要退出吗？"));
        EXPECT_EQ(box->btnMessage[0]->text(), QStringLiteral("确定"));
        EXPECT_EQ(box->btnMessage[1]->text(), QStringLiteral("取消"));
        EXPECT_TRUE(box->btnMessage[1]->hasFocus());
        EXPECT_TRUE(box->btnMessage[1]->isDefault());
        EXPECT_FALSE(box->btnMessage[0]->isDefault());
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // 286 by 139 pixels is the size for a short message. The long-message test expects its box
        // to grow beyond 139.
        EXPECT_EQ(box->size(), QSize(286, 139));
        // Return presses the focused default button, index 1.
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    });
    EXPECT_EQ(answer, 1);
    // MegBoxAnswer still holds the last answer after the box has closed.
    EXPECT_EQ(MegBoxAnswer(), 1);
}

TEST_F(MegBoxWindow, ALongMessageMakesTheBoxTallerInsteadOfHidingBehindTheButtons)
{
    // Every message keeps its last line above the buttons, and the panel's foot below them.
    const QString messages[] = {QStringLiteral("你确定要退出吗？"), QStringLiteral("已经在桌面建立好了快捷方式。"),
                                QString(80, QChar(0x597D))};
    int previousHeight = 0;
    for (const QString &message : messages) {
        withBox(
            QStringLiteral("^确定&^取消&@0#"),
            [&](frmMsgBox *box) {
                const QRect text = box->lblMessage->geometry();
                // heightForWidth gives the height the wrapped text needs at the label's width, and
                // the label must be at least that tall.
                EXPECT_GE(text.height(), box->lblMessage->heightForWidth(text.width())) << message.size();
                for (auto *b : box->btnMessage) {
                    EXPECT_GE(b->y(), text.top() + box->lblMessage->heightForWidth(text.width())) << message.size();
                    EXPECT_LE(b->geometry().bottom(), box->picBack->height()) << message.size();
                }
                EXPECT_LE(box->picBack->geometry().bottom(), box->height());
                // The messages go from short to long, so the box must never get shorter.
                EXPECT_GE(box->height(), previousHeight);
                previousHeight = box->height();
                box->picWindowState_Click();
            },
            nullptr, message);
    }
    EXPECT_GT(previousHeight, 139); // the longest message needed more than the design height
}

TEST_F(MegBoxWindow, EnterAndClicksAnswerWithTheButtonIndex)
{
    // The Enter key answers the same way Return does.
    EXPECT_EQ(withBox(QStringLiteral("^确定&@0#"),
                      [](frmMsgBox *box) { QTest::keyClick(box->windowHandle(), Qt::Key_Enter); }),
              0);
    EXPECT_EQ(withBox(QStringLiteral("^是&^否&^取消&@0#"),
                      [](frmMsgBox *box) { clickInWindow(box->btnMessage[2]); }),
              2);
    // Without any entry the box still offers 确定.
    EXPECT_EQ(withBox(QString(),
                      [](frmMsgBox *box) {
                          // With an empty spec the single button is captioned 确定.
                          EXPECT_EQ(box->btnMessage[0]->text(), QStringLiteral("确定"));
                          QTest::keyClick(box->windowHandle(), Qt::Key_Return);
                      }),
              0);
}

TEST_F(MegBoxWindow, CountdownCountsNineToZeroAndPressesTheDefault)
{
    struct Case
    {
        const char *spec;
        int defaultIndex;
        const char *caption;
    };
    // "@7#" is beyond the two buttons, so it falls back to the last button, the same as having no
    // marker.
    for (const Case &c : {Case{"^确定&^取消&@0#", 0, "确定"}, Case{"^是&^否&", 1, "否"}, Case{"^是&^否&@7#", 1, "否"}}) {
        // 10 ticks of 40 ms each take about 400 ms per case.
        SetCountdownInterval(40);
        QStringList seen;
        QString beforeFirstTick;
        const qint16 answer = withBox(QString::fromUtf8(c.spec), [&](frmMsgBox *box) {
            beforeFirstTick = box->btnMessage[c.defaultIndex]->text();
            // The countdown starts at 10, so the first tick shows (9) and the tenth shows (0)
            // before the default is pressed.
            EXPECT_EQ(box->mlSeconds, 10);
            // Connected after the window's own handler, so this sees each tick's caption.
            QObject::connect(box->tmrDefault, &QTimer::timeout, box,
                             [&seen, box, c] { seen << box->btnMessage[c.defaultIndex]->text(); });
        });
        EXPECT_EQ(answer, c.defaultIndex) << c.spec;
        QStringList expected;
        for (int n = 9; n >= 0; --n)
            expected << QStringLiteral("%1(%2)").arg(QString::fromUtf8(c.caption)).arg(n);
        // On a loaded machine the test may start watching a tick or two late: what it saw
        // must still be the end of the countdown, down to "(0)".
        ASSERT_GE(seen.size(), 7) << c.spec;
        // seen is compared with the tail of the expected list. For example, 8 ticks seen must be
        // (7) down to (0).
        EXPECT_EQ(seen, expected.mid(expected.size() - seen.size())) << c.spec;
        // The untouched caption belongs before the first tick only if every tick was seen.
        if (seen.size() == expected.size()) {
            EXPECT_EQ(beforeFirstTick, QString::fromUtf8(c.caption)) << c.spec;
        }
    }
}

TEST_F(MegBoxWindow, ClosePictureAltF4AndOutsideCloseGiveMinusOneWhileCounting)
{
    // With 30 ms ticks, acting after 100 ms lands after about three ticks, well before the tenth
    // at about 300 ms.
    SetCountdownInterval(30);
    const std::vector<std::pair<const char *, std::function<void(frmMsgBox *)>>> ways = {
        {"close picture", [](frmMsgBox *box) { clickInWindow(box->picWindowState); }},
        {"Alt+F4", [](frmMsgBox *box) { QTest::keyClick(box->windowHandle(), Qt::Key_F4, Qt::AltModifier); }},
        {"window closed", [](frmMsgBox *box) { box->close(); }},
    };
    for (const auto &[name, way] : ways) {
        int ticksBefore = -1;
        const qint16 answer = withBox(QStringLiteral("^确定&^取消&@0#"), [&](frmMsgBox *box) {
            // Let the countdown run a few ticks first.
            QTimer::singleShot(100, box, [&ticksBefore, box, way] {
                ticksBefore = box->TickCount();
                way(box);
            });
        });
        EXPECT_EQ(answer, -1) << name;
        // A count between 1 and 9 shows that the countdown was running and had not yet pressed the
        // default.
        EXPECT_GT(ticksBefore, 0) << name;
        EXPECT_LT(ticksBefore, 10) << name;
    }
    // F4 without Alt and other keys do nothing.
    const qint16 answer = withBox(QStringLiteral("^确定&^取消&@0#"), [](frmMsgBox *box) {
        QTest::keyClick(box->windowHandle(), Qt::Key_F4);
        QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        QTest::keyClick(box->windowHandle(), Qt::Key_F4, Qt::AltModifier | Qt::ShiftModifier);
        // Waiting means no answer has been given yet.
        EXPECT_EQ(MegBoxAnswer(), Waiting);
        clickInWindow(box->btnMessage[1]);
    });
    EXPECT_EQ(answer, 1);
}

TEST_F(MegBoxWindow, OtherWindowsStayLiveWhileTheBoxWaits)
{
    QWidget other;
    other.show();
    int ticks = 0;
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] { ++ticks; });
    // This timer ticks every 10 ms outside the box. It counts only if the event loop keeps serving
    // other timers while MegBox waits.
    counter.start(10);
    int ticksWhenAnswered = 0;
    const qint16 answer = withBox(QStringLiteral("^确定&^取消&@0#"), [&](frmMsgBox *box) {
        EXPECT_EQ(MegBoxAnswer(), Waiting);
        EXPECT_TRUE(IsOpen());
        // About 30 ticks fit in 300 ms. At least 5 are required, which leaves room for a loaded
        // machine.
        QTimer::singleShot(300, box, [&, box] {
            ticksWhenAnswered = ticks;
            clickInWindow(box->btnMessage[0]);
        });
    }, &other);
    EXPECT_EQ(answer, 0);
    EXPECT_GE(ticksWhenAnswered, 5);
    EXPECT_FALSE(IsOpen());
    // The owner is in front again.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
}

TEST_F(MegBoxWindow, ASecondCallWhileABoxWaitsIsRefused)
{
    qint16 nested = 99;
    const qint16 answer = withBox(QStringLiteral("^确定&@0#"), [&](frmMsgBox *box) {
        // A nested call made while the box is open returns -1.
        nested = MegBox(nullptr, QStringLiteral("又一个"), QStringLiteral("^确定&@0#"), QString());
        clickInWindow(box->btnMessage[0]);
    });
    EXPECT_EQ(nested, -1);
    EXPECT_EQ(answer, 0);
}

TEST_F(MegBoxWindow, DraggingByThePanelOrMessageMovesTheBoxButNotByAButton)
{
    withBox(QStringLiteral("^确定&@0#"), [](frmMsgBox *box) {
        QWindow *win = box->windowHandle();
        // The pointer moves on the screen; each event is given in the window's coordinates
        // of that moment, as the window follows the pointer.
        const auto drag = [&](QPoint from, QPoint by) {
            // The press point in screen terms, fixed before the box starts moving.
            const QPoint globalFrom = box->pos() + from;
            QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, from);
            // Subtracting the box's current position at each step turns the screen point into
            // window coordinates, while the window moves under the pointer.
            QTest::mouseMove(win, globalFrom + by / 2 - box->pos());
            QTest::mouseMove(win, globalFrom + by - box->pos());
            QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, globalFrom + by - box->pos());
        };
        const QPoint start = box->pos();
        drag(QPoint(10, 30), QPoint(40, 20)); // panel background
        EXPECT_EQ(box->pos(), start + QPoint(40, 20));
        const QPoint afterPanel = box->pos();
        drag(centreInWindow(box->lblMessage), QPoint(-30, 10)); // the message text
        EXPECT_EQ(box->pos(), afterPanel + QPoint(-30, 10));
        const QPoint afterText = box->pos();
        // Pressing a button and moving does not drag (and releasing off it does not click).
        drag(centreInWindow(box->btnMessage[0]), QPoint(0, 60));
        EXPECT_EQ(box->pos(), afterText);
        // Releasing off the button gave no answer either.
        EXPECT_EQ(MegBoxAnswer(), Waiting);
        box->picWindowState_Click();
    });
}

TEST(MegBoxResponder, AnswersWithoutAWindowAndSeesTheRequest)
{
    QWidget owner;
    Request seen;
    {
        // The responder answers in place of a window. Here it returns the spec's default, 1.
        ScopedResponder responder([&](const Request &r) {
            seen = r;
            EXPECT_FALSE(IsOpen());
            return static_cast<qint16>(r.spec.defaultButton());
        });
        EXPECT_EQ(MegBox(&owner, QStringLiteral("已经在桌面建立好了快捷方式。"), QStringLiteral("^确定&^取消&@1#"),
                         QStringLiteral("设置")),
                  1);
        // No frmMsgBox was created while the responder answered.
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_EQ(qobject_cast<frmMsgBox *>(w), nullptr);
    }
    // The request carries everything MegBox was given, plus the parsed spec.
    EXPECT_EQ(seen.owner.data(), &owner);
    EXPECT_EQ(seen.message, QStringLiteral("已经在桌面建立好了快捷方式。"));
    EXPECT_EQ(seen.buttons, QStringLiteral("^确定&^取消&@1#"));
    EXPECT_EQ(seen.caption, QStringLiteral("设置"));
    EXPECT_EQ(seen.spec.captions, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));
    // Leaving the scope removed the responder again.
    EXPECT_FALSE(HasResponder());

    // Responders nest and restore each other.
    {
        ScopedResponder outer(AnswerAlways(-1));
        {
            ScopedResponder inner(AnswerAlways(2));
            EXPECT_EQ(MegBox(nullptr, QString(), QStringLiteral("^a&^b&^c&"), QString()), 2);
        }
        EXPECT_EQ(MegBox(nullptr, QString(), QStringLiteral("^a&"), QString()), -1);
        // MegBoxAnswer also records answers given by a responder.
        EXPECT_EQ(MegBoxAnswer(), -1);
    }
    EXPECT_FALSE(HasResponder());
}

} // namespace
