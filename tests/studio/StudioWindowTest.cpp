// The studio's window wired to its book: each gesture (drawing, moving, deleting an item,
// dragging the order, editing a field, choosing a stretch on the waveform) changes the book
// as it should, is written to the manifest at once, and is one step that Ctrl+Z undoes and
// Ctrl+Shift+Z redoes.

#include "ItemPanel.h"
#include "PageView.h"
#include "ProposalFixtures.h"
#include "ScopedEnv.h"
#include "StudioWindow.h"
#include "WaveformView.h"

#include "authoring/BookEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace korvana::authoring;
using namespace korvana::studio;
using namespace korvana::test;

namespace {

// The event's button is always left. `buttons` is what is held after the event, so a release
// passes NoButton. `sendEvent` delivers it at once.
void send(QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A press at `from`, moves on the way and a release at `to`.
void drag(QWidget *target, QPoint from, QPoint to)
{
    send(target, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Four moves along the line, the last landing exactly on `to`, so the widget sees a drag and
    // not a jump.
    for (int step = 1; step <= 4; ++step)
        send(target, QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
    send(target, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Uses EXPECT rather than ASSERT, so a load failure is reported and the caller gets a default
// book.
StudioBook bookIn(const QString &folder)
{
    StudioBook book;
    QString error;
    EXPECT_TRUE(loadStudioBook(folder, book, error)) << error.toStdString();
    return book;
}

// A book of one generated page with two items and a three-second track.
struct StudioFixture
{
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("book"));
    std::unique_ptr<StudioWindow> window;
    DrawnPage drawn; // two sentences over a drawing

    // The track is 3 s at 16 kHz, a square wave flipping between +0.5 and -0.5 every 800 samples
    // (0.05 s), so the waveform is never flat. The items are the two sentences' ink in twips, and
    // only item 0 gets a stretch (0.5–1.0 s).
    StudioFixture()
    {
        drawn = drawPage({{{QStringLiteral("Good morning.")}, {QStringLiteral("How are you?")}}, 0.0, 0.0, true});
        drawn.picture.save(dir.filePath(QStringLiteral("page.png")));
        MonoAudio track{16000, std::vector<float>(16000 * 3)};
        for (std::size_t i = 0; i < track.samples.size(); ++i)
            track.samples[i] = (i / 800) % 2 ? 0.5f : -0.5f;
        QFile wav(dir.filePath(QStringLiteral("track.wav")));
        wav.open(QIODevice::WriteOnly);
        wav.write(wavFile(track));
        // Closing the file flushes it before the editor reads it.
        wav.close();
        BookEditor editor;
        QString error;
        EXPECT_TRUE(editor.open(folder, error));
        editor.addPagePicture(dir.filePath(QStringLiteral("page.png")), error);
        editor.setPageTrack(0, wav.fileName(), error);
        editor.addItem(0, pixelsToTwips(drawn.sentences.at(0).ink));
        editor.addItem(0, pixelsToTwips(drawn.sentences.at(1).ink));
        editor.setStretch(0, 0, 0.5, 1.0);
        EXPECT_TRUE(editor.save(error));

        // The window starts with no book and then opens the saved folder, the same path a user
        // takes.
        window = std::make_unique<StudioWindow>(QString());
        window->resize(1400, 900);
        window->show();
        EXPECT_TRUE(window->openBook(folder));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    PageView *page() const { return window->findChild<PageView *>(); }
    WaveformView *waveform() const { return window->findChild<WaveformView *>(); }
    QListWidget *list() const { return window->findChild<QListWidget *>(QStringLiteral("itemList")); }
    // Page pixels are scene coordinates; this maps them to viewport coordinates for the synthetic
    // mouse events.
    QPoint onPage(QPoint pixel) const { return page()->mapFromScene(QPointF(pixel)); }
    void keys(const QKeySequence &k) const { QTest::keySequence(window.get(), k); }
};

struct GestureCase
{
    const char *name;
    std::function<void(StudioFixture &)> gesture;
    std::function<bool(const StudioBook &before, const StudioBook &after)> done;
};

} // namespace

TEST(StudioWindow, EveryGestureChangesTheBookInOneStepThatUndoesAndRedoes)
{
    // The check lambdas capture these by reference; the loop sets `fixturePage` from each case's
    // fresh fixture before the gesture runs.
    DrawnPage fixturePage;            // the page of the case running
    double tapGaps[2] = {0, 0};       // the time between the taps, seconds
    // The track plays to no device, in real time.
    ScopedEnv env;
    // The dummy driver still plays the track in real time, which the tap-along case measures.
    env.set("SDL_AUDIODRIVER", "dummy");
    const auto items = [](const StudioBook &b) { return b.pages.at(0).items; };
    // True when every edge, converted from twips to pixels, is within 2 px; this absorbs the
    // rounding of the conversions.
    const auto near = [](const QRect &twips, const QRect &pixels) {
        const QRect px = twipsToPixels(twips);
        return std::abs(px.left() - pixels.left()) <= 2 && std::abs(px.top() - pixels.top()) <= 2
               && std::abs(px.right() - pixels.right()) <= 2 && std::abs(px.bottom() - pixels.bottom()) <= 2;
    };
    const GestureCase cases[] = {
        {"draw an item on the empty page",
         [](StudioFixture &f) {
             const QRect area = f.drawn.drawing;
             // Dragging from the drawing's top-left to its centre on empty page area draws a new,
             // third item.
             drag(f.page()->viewport(), f.onPage(area.topLeft()), f.onPage(area.center()));
         },
         [&](const StudioBook &, const StudioBook &a) {
             return items(a).size() == 3 && near(items(a).at(2).rect, QRect(fixturePage.drawing.topLeft(), fixturePage.drawing.center()));
         }},
        {"move an item",
         [](StudioFixture &f) {
             const QPoint centre = f.page()->itemCentre(1);
             // The offset is the viewport distance between two page points, so the item moves
             // 40×30 page pixels at any zoom.
             drag(f.page()->viewport(), centre, centre + (f.onPage({40, 30}) - f.onPage({0, 0})));
         },
         [&](const StudioBook &b, const StudioBook &a) {
             const QRect moved = twipsToPixels(b.pages.at(0).items.at(1).rect).translated(40, 30);
             return near(items(a).at(1).rect, moved) && items(a).at(0) == items(b).at(0);
         }},
        {"resize an item by its corner",
         [](StudioFixture &f) {
             const StudioBook book = bookIn(f.folder);
             const QRect item = twipsToPixels(book.pages.at(0).items.at(0).rect);
             // Pressing one pixel inside the bottom-right corner grabs the corner. The check wants
             // the top-left unmoved within 1 px and the size grown by 120×60 within 4 px.
             const QPoint corner = f.page()->mapFromScene(QPointF(item.right() - 1, item.bottom() - 1));
             drag(f.page()->viewport(), corner, f.onPage(item.bottomRight() + QPoint(120, 60)));
         },
         [&](const StudioBook &b, const StudioBook &a) {
             const QRect before = twipsToPixels(items(b).at(0).rect);
             const QRect after = twipsToPixels(items(a).at(0).rect);
             return std::abs(after.left() - before.left()) <= 1 && std::abs(after.top() - before.top()) <= 1
                    && std::abs(after.width() - before.width() - 120) <= 4 && std::abs(after.height() - before.height() - 60) <= 4;
         }},
        {"delete the selected item",
         [](StudioFixture &f) {
             const QPoint centre = f.page()->itemCentre(0);
             // A press and release select the item; Delete then removes it.
             send(f.page()->viewport(), QEvent::MouseButtonPress, centre, Qt::LeftButton);
             send(f.page()->viewport(), QEvent::MouseButtonRelease, centre, Qt::NoButton);
             QTest::keyClick(f.page(), Qt::Key_Delete);
         },
         [&](const StudioBook &b, const StudioBook &a) { return items(a) == QList{items(b).at(1)}; }},
        {"drag the second line of the order to the top",
         [](StudioFixture &f) { f.list()->model()->moveRow(QModelIndex(), 1, QModelIndex(), 0); },
         [&](const StudioBook &b, const StudioBook &a) { return items(a) == QList{items(b).at(1), items(b).at(0)}; }},
        {"edit the English of the selected item",
         [](StudioFixture &f) {
             f.list()->setCurrentRow(1);
             auto *english = f.window->findChild<QLineEdit *>(QStringLiteral("english"));
             english->setText(QStringLiteral("How are you, Tom?"));
             // `setText` does not emit `editingFinished`, so it is emitted here, as leaving the
             // field would.
             emit english->editingFinished();
         },
         [&](const StudioBook &b, const StudioBook &a) {
             StudioItem expected = items(b).at(1);
             expected.english = QStringLiteral("How are you, Tom?");
             return items(a).at(1) == expected && items(a).at(0) == items(b).at(0);
         }},
        {"choose the selected item's stretch on the waveform",
         [](StudioFixture &f) {
             f.list()->setCurrentRow(1);
             WaveformView *w = f.waveform();
             // Waits until the waveform knows the track's length, since `xOf` maps seconds to x
             // only then.
             ASSERT_TRUE(QTest::qWaitFor([&] { return w->seconds() > 0; }, 10000));
             drag(w, QPoint(w->xOf(1.25), w->height() / 2), QPoint(w->xOf(2.5), w->height() / 2));
         },
         [&](const StudioBook &, const StudioBook &a) {
             const double column = 3.0 / 1000; // at most a pixel's time of a window narrower than 1000 px
             return std::abs(items(a).at(1).start - 1.25) < column && std::abs(items(a).at(1).end - 2.5) < column;
         }},
        {"find the page's sentences and accept them",
         [](StudioFixture &f) {
             f.keys(QKeySequence(Qt::CTRL | Qt::Key_R));
             QPushButton *accept = f.window->findChild<QPushButton *>(QStringLiteral("acceptProposals"));
             // Proposals may take up to 60 s. Accepted items are appended after the two existing
             // ones, which must stay unchanged.
             ASSERT_TRUE(QTest::qWaitFor([&] { return accept->isVisible(); }, 60000)) << "nothing was proposed";
             f.keys(QKeySequence(Qt::CTRL | Qt::Key_Return));
         },
         [&](const StudioBook &b, const StudioBook &a) {
             return items(a).size() == 4 && items(a).mid(0, 2) == items(b)
                    && items(a).at(2).english == fixturePage.sentences.at(0).text
                    && items(a).at(3).english == fixturePage.sentences.at(1).text
                    && near(items(a).at(3).rect, fixturePage.sentences.at(1).ink);
         }},
        {"tap along from the first item",
         [&](StudioFixture &f) {
             f.list()->setCurrentRow(0);
             // Ctrl+K starts tapping from the selected first item. After 300 ms of play, each
             // Space ends one item's stretch, and the measured gaps are what their lengths must
             // match. Escape stops.
             f.keys(QKeySequence(Qt::CTRL | Qt::Key_K));
             QElapsedTimer clock;
             QTest::qWait(300);
             QTest::keyClick(f.page(), Qt::Key_Space);
             clock.start();
             QTest::qWait(500);
             tapGaps[0] = static_cast<double>(clock.restart()) / 1000;
             QTest::keyClick(f.page(), Qt::Key_Space);
             QTest::qWait(500);
             tapGaps[1] = static_cast<double>(clock.elapsed()) / 1000;
             QTest::keyClick(f.page(), Qt::Key_Escape);
         },
         [&](const StudioBook &, const StudioBook &a) {
             // The taps' times are the track's playing position, which runs with the clock
             // (to within the engine's buffer of a few hundredths of a second).
             const StudioItem &one = items(a).at(0), &two = items(a).at(1);
             // The first start must be past 0.1 s, because play ran 300 ms before the first tap.
             // The stretches must also join, with the first end equal to the second start.
             return one.start > 0.1 && one.end == two.start && std::abs(one.end - one.start - tapGaps[0]) < 0.1
                    && std::abs(two.end - two.start - tapGaps[1]) < 0.1;
         }},
    };
    for (const GestureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh fixture and book, so no case sees another's changes.
        StudioFixture f;
        fixturePage = f.drawn;
        const StudioBook before = bookIn(f.folder);
        c.gesture(f);
        QCoreApplication::processEvents(); // a dropped line is applied once the drop is over
        const StudioBook after = bookIn(f.folder); // written at once
        // The book on disk must differ right after the gesture. One Ctrl+Z must then give back
        // `before` exactly, and one Ctrl+Shift+Z must give back `after`.
        EXPECT_NE(after, before);
        EXPECT_TRUE(c.done(before, after));
        f.keys(QKeySequence(Qt::CTRL | Qt::Key_Z));
        EXPECT_EQ(bookIn(f.folder), before);
        f.keys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        EXPECT_EQ(bookIn(f.folder), after);
    }
}
