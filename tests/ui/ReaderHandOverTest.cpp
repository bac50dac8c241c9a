// The hand-over through which a window takes the reader's place and gives it back, with
// plain widgets standing in for the reader and the windows.

#include "ui/ReaderHandOver.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using korvana::ui::ReaderHandOver;

namespace {

class HandOver : public ::testing::Test
{
protected:
    HandOver()
    {
        // The reader and the window start at different places, so matching geometry afterwards
        // shows that the hand-over moved the window.
        reader->setWindowTitle(QStringLiteral("reader"));
        reader->setGeometry(110, 90, 640, 480);
        reader->show();
        window->setWindowTitle(QStringLiteral("每日学习记录"));
        window->setGeometry(5, 5, 200, 100);
        // The host is the reader widget, a stop callback counted in stops, and a callback that
        // answers with full.
        ReaderHandOver::setHost({reader.get(), [this] { ++stops; }, [this] { return full; }});
    }
    // The host points at this fixture's reader, so it is cleared before that reader is destroyed.
    ~HandOver() override { ReaderHandOver::clearHost(); }

    std::unique_ptr<QWidget> reader = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    int stops = 0;     // calls of the reader's stop callback
    bool full = false; // what the reader answers when asked whether it fills the screen
};

TEST_F(HandOver, WindowedReaderLendsItsPlaceAndGetsItBack)
{
    ReaderHandOver::takeReaderPlace(window.get());

    // Taking the reader's place stops the reader exactly once.
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(reader->isVisible());
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), reader->pos());
    EXPECT_EQ(window->size(), reader->size());
    // A windowed reader gives a framed window that keeps its own title.
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("每日学习记录"));

    // Giving back hides the window and shows the reader again without a second stop.
    ReaderHandOver::giveBackToReader(window.get());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(reader->isVisible());
    EXPECT_EQ(stops, 1);
}

TEST_F(HandOver, FullScreenReaderGivesABorderlessMaximisedWindowThatRegainsItsFrameLater)
{
    full = true;
    ReaderHandOver::takeReaderPlace(window.get());
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(reader->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The borderless window loses its title. A later check shows the title comes back when the
    // window takes a windowed place.
    EXPECT_TRUE(window->windowTitle().isEmpty());
    EXPECT_TRUE(window->isMaximized());
    EXPECT_TRUE(ReaderHandOver::shownFullScreen(window.get()));
    ReaderHandOver::giveBackToReader(window.get());

    // A window kept between openings (the drills) takes a windowed place properly next time.
    full = false;
    ReaderHandOver::takeReaderPlace(window.get());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("每日学习记录"));
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->pos(), reader->pos());
    EXPECT_EQ(window->size(), reader->size());
    EXPECT_FALSE(ReaderHandOver::shownFullScreen(window.get()));
}

TEST_F(HandOver, AnotherOpenerLendsItsPlaceWithoutStoppingTheReader)
{
    QWidget drill;
    // The drill first takes the reader's place, which stops the reader. Then the window takes the
    // drill's place.
    ReaderHandOver::takeReaderPlace(&drill);
    ASSERT_EQ(stops, 1);
    drill.setGeometry(300, 200, 420, 360);

    // takePlaceOf hides the opener and gives the window its geometry, but does not call the
    // reader's stop again.
    ReaderHandOver::takePlaceOf(&drill, window.get());
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(drill.isVisible());
    EXPECT_FALSE(reader->isVisible());
    EXPECT_EQ(window->pos(), drill.pos());
    EXPECT_EQ(window->size(), drill.size());

    // Only the drill is shown again; the reader stays hidden because it was not the one given
    // back.
    ReaderHandOver::giveBackTo(window.get(), &drill);
    EXPECT_TRUE(drill.isVisible());
    EXPECT_FALSE(reader->isVisible());
}

TEST_F(HandOver, ADrillShownFullScreenPassesThatOnAndANullOpenerMeansTheReader)
{
    full = true;
    QWidget drill;
    ReaderHandOver::takeReaderPlace(&drill);
    ReaderHandOver::takePlaceOf(&drill, window.get());
    // The drill was shown full screen, so the window that replaces it is maximised and borderless
    // too.
    EXPECT_TRUE(window->isMaximized());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    ReaderHandOver::giveBackToReader(window.get());
    drill.hide();

    // A null opener stands for the reader, so the reader is stopped a second time.
    ReaderHandOver::takePlaceOf(nullptr, window.get());
    EXPECT_EQ(stops, 2);
    EXPECT_FALSE(reader->isVisible());
}

TEST(HandOverWithoutReader, TheWindowIsShownAndClosingItShowsNothingElse)
{
    ReaderHandOver::clearHost();
    QWidget window;
    ReaderHandOver::takeReaderPlace(&window);
    EXPECT_TRUE(window.isVisible());
    ReaderHandOver::giveBackToReader(&window);
    EXPECT_FALSE(window.isVisible());
    // Without a host, giving back shows nothing, and host() stays null.
    EXPECT_EQ(ReaderHandOver::host(), nullptr);
}

TEST(HandOverWithoutReader, ADestroyedReaderIsForgotten)
{
    auto reader = std::make_unique<QWidget>();
    // The host is given empty callbacks; only the widget matters here.
    ReaderHandOver::setHost({reader.get(), {}, {}});
    EXPECT_EQ(ReaderHandOver::host(), reader.get());
    reader.reset();
    // Destroying the reader clears the host, so host() is null and hostFillsScreen answers false.
    EXPECT_EQ(ReaderHandOver::host(), nullptr);
    EXPECT_FALSE(ReaderHandOver::hostFillsScreen());
    ReaderHandOver::clearHost();
}

} // namespace
