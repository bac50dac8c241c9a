// Page-turn transitions and the pages made ready ahead, in the reader offscreen.
#include "ReaderFixture.h"

#include "content/SettingsKeys.h"
#include "content/mdlIniFile.h"
#include "reader/PageNavigator.h"
#include "reader/PagePrefetcher.h"
#include "reader/PageTransition.h"
#include "reader/ReaderMode.h"
#include "ui/PushButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>

using korvana::test::PageRow;
using korvana::test::readerPage;
using korvana::test::waitFor;
using namespace korvana::reader;

namespace {

using Transitions = korvana::test::ReaderFixture;

// A page of its own colour, carrying printed page `printed`.
PageRow colouredPage(int order, int printed)
{
    const QByteArray key = QByteArray::number(order);
    PageRow page = readerPage(key.constData(), order, printed, printed);
    page.picture = korvana::test::pagePicture(400, 500, QColor::fromHsv((order * 47) % 360, 200, 230));
    return page;
}

QColor colourOf(const QString &key)
{
    return QColor::fromHsv((key.toInt() * 47) % 360, 200, 230);
}

// The colour at the middle of a widget as it paints itself.
QColor shownColour(QWidget *widget)
{
    const QImage shot = widget->grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
           && std::abs(a.blue() - b.blue()) <= 3;
}

QString stored(int member)
{
    return mdlIniFile::ReadIniString(QStringLiteral("shuye"), QStringLiteral("donghua%1").arg(member),
                                     QStringLiteral("-"));
}

class TransitionsInReader : public Transitions
{
protected:
    void startBook(int pages, const std::vector<korvana::test::ItemRow> &items = {})
    {
        std::vector<PageRow> rows;
        for (int i = 1; i <= pages; ++i)
            rows.push_back(colouredPage(i, i));
        loadBook(rows, items);
        start();
        transition = w->findChild<PageTransition *>(QStringLiteral("PageTransition"));
        prefetcher = w->findChild<PagePrefetcher *>(QStringLiteral("PagePrefetcher"));
        mode = w->findChild<ReaderMode *>();
        ASSERT_TRUE(transition && prefetcher && mode);
    }

    void click(QWidget *widget)
    {
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, widget->mapTo(w.get(), widget->rect().center()));
    }

    // Chooses effect 1..3, or none with 0, by clicking the effect pictures.
    void chooseEffect(int effect)
    {
        for (int member = 1; member <= 3; ++member) {
            const bool on = w->controls().imgDongHua[static_cast<size_t>(member - 1)]->property("tag").toString()
                            == QStringLiteral("选中");
            if (on != (member == effect))
                click(w->controls().imgDongHua[static_cast<size_t>(member - 1)]);
        }
    }

    // The page shown is the page at the cursor, in its own colour.
    void expectShownPageIsCurrent()
    {
        EXPECT_TRUE(near(shownColour(w->controls().imgShuYe), colourOf(key()))) << key().toStdString();
    }

    PageTransition *transition = nullptr;
    PagePrefetcher *prefetcher = nullptr;
    ReaderMode *mode = nullptr;
};

TEST_F(TransitionsInReader, EffectPicturesChooseOneOrNoneAndStoreTheChoice)
{
    startBook(2);
    const auto tags = [&] {
        QString t;
        for (const auto *picture : w->controls().imgDongHua)
            t += picture->property("tag").toString() == QStringLiteral("选中") ? QLatin1Char('x') : QLatin1Char('.');
        return t;
    };
    // Nothing stored: member 2.
    EXPECT_EQ(tags(), QStringLiteral(".x."));
    EXPECT_EQ(stored(2), QStringLiteral("-"));

    struct Step
    {
        int member;
        const char *tags;
        const char *keys; // donghua1..3
    };
    const Step steps[] = {
        {3, "..x", "001"}, // another member: it alone is chosen and stored
        {3, "...", "000"}, // the chosen one again: none
        {1, "x..", "100"},
        {2, ".x.", "010"},
    };
    for (const Step &s : steps) {
        click(w->controls().imgDongHua[static_cast<size_t>(s.member - 1)]);
        EXPECT_EQ(tags(), QString::fromLatin1(s.tags)) << s.member;
        EXPECT_EQ(stored(1) + stored(2) + stored(3), QString::fromLatin1(s.keys)) << s.member;
    }

    // Start-up takes the first member stored as 1; with none, none.
    struct Stored
    {
        const char *keys;
        const char *tags;
    };
    for (const Stored &s : {Stored{"011", ".x."}, Stored{"000", "..."}, Stored{"101", "x.."}}) {
        for (int member = 1; member <= 3; ++member)
            mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("donghua%1").arg(member),
                                       QString(QLatin1Char(s.keys[member - 1])));
        w->closeByProgram();
        w.reset();
        start();
        EXPECT_EQ(tags(), QString::fromLatin1(s.tags)) << s.keys;
    }
}

TEST_F(TransitionsInReader, PageButtonsTurnWithTheChosenEffectAndEndOnTheWholeNewPage)
{
    startBook(4);
    w->TiaoDaoYe(2);
    for (const int effect : {1, 2, 3}) {
        chooseEffect(effect);
        for (const int direction : {1, 0}) {
            ASSERT_TRUE(waitFor([&] { return transition->idle(); }, 3000));
            const QString before = key();
            auto *button = w->controls().cmdFanYe[static_cast<size_t>(direction)];
            click(button);
            // The page changes at once underneath; the stage covers it while the transition runs.
            EXPECT_NE(key(), before);
            EXPECT_FALSE(transition->idle());
            EXPECT_FALSE(transition->kind().vertical);
            EXPECT_EQ(transition->kind().effect, effect);
            EXPECT_EQ(transition->kind().direction, direction ? TurnDirection::Next : TurnDirection::Previous);
            EXPECT_EQ(transition->step(), 50); // zoom 100 %
            EXPECT_TRUE(w->controls().picDisp->isVisible());
            EXPECT_EQ(mode->mode(), ReaderMode::Mode::Transition);
            EXPECT_FALSE(button->isEnabled());
            expectShownPageIsCurrent();

            ASSERT_TRUE(waitFor([&] { return transition->idle(); }, 3000));
            EXPECT_FALSE(w->controls().picDisp->isVisible());
            EXPECT_TRUE(near(w->controls().picDisp->pixmap().toImage().pixelColor(200, 250), colourOf(key())));
            EXPECT_EQ(mode->mode(), ReaderMode::Mode::Idle);
            EXPECT_TRUE(button->isEnabled());
        }
    }
}

TEST_F(TransitionsInReader, JumpsUseTheVerticalTransitionWhicheverEffectIsChosen)
{
    startBook(4);
    int target = 1;
    for (const int effect : {1, 2, 3, 0}) {
        chooseEffect(effect);
        ASSERT_TRUE(waitFor([&] { return transition->idle(); }, 3000));
        target = target == 1 ? 4 : 1;
        ASSERT_EQ(w->TiaoDaoYe(target), PageNavigator::Turned);
        EXPECT_EQ(key(), QString::number(target));
        if (effect == 0) {
            EXPECT_TRUE(transition->idle()); // no effect chosen: no animation
            EXPECT_FALSE(w->controls().picDisp->isVisible());
            continue;
        }
        EXPECT_FALSE(transition->idle()) << effect;
        EXPECT_TRUE(transition->kind().vertical) << effect;
        EXPECT_EQ(transition->step(), PageTransition::kJumpStep);
        ASSERT_TRUE(waitFor([&] { return transition->idle(); }, 3000));
        EXPECT_FALSE(w->controls().picDisp->isVisible());
        EXPECT_TRUE(near(w->controls().picDisp->pixmap().toImage().pixelColor(200, 250), colourOf(key())));
    }
}

TEST_F(TransitionsInReader, AChangeResizeOrCloseDuringATransitionEndsItAtOnce)
{
    startBook(5);
    chooseEffect(1);
    w->TiaoDaoYe(2);
    ASSERT_TRUE(waitFor([&] { return transition->idle(); }, 3000));

    // A second page change (the jump box) shows without animation and cuts the first short.
    click(w->controls().cmdFanYe[1]);
    ASSERT_FALSE(transition->idle());
    w->controls().txtTiaoYe->setText(QStringLiteral("5"));
    click(w->controls().cmdTiaoYe);
    EXPECT_EQ(key(), QStringLiteral("5"));
    EXPECT_TRUE(transition->idle());
    EXPECT_FALSE(w->controls().picDisp->isVisible());
    EXPECT_TRUE(w->controls().cmdFanYe[1]->isEnabled());
    EXPECT_EQ(mode->mode(), ReaderMode::Mode::Idle);
    expectShownPageIsCurrent();

    // A smaller window shrinks the page and the stage: the transition ends, and the pages
    // made ready at the old size are dropped.
    click(w->controls().cmdFanYe[0]);
    ASSERT_FALSE(transition->idle());
    const QSize before = w->controls().imgShuYe->size();
    w->resize(w->size() - QSize(100, 100));
    QCoreApplication::processEvents();
    w->layout().layoutPass();
    ASSERT_NE(w->controls().imgShuYe->size(), before);
    EXPECT_TRUE(transition->idle());
    EXPECT_FALSE(w->controls().picDisp->isVisible());
    EXPECT_EQ(key(), QStringLiteral("4"));
    EXPECT_EQ(prefetcher->displaySize(), w->controls().imgShuYe->size());

    // Closing the window during a transition ends it before anything goes away.
    ASSERT_TRUE(waitFor([&] { return w->controls().cmdFanYe[0]->isEnabled(); }, 3000));
    click(w->controls().cmdFanYe[0]);
    ASSERT_FALSE(transition->idle());
    w->closeByProgram();
    EXPECT_TRUE(transition->idle());
    w.reset();
}

TEST_F(TransitionsInReader, TheFirstTurnAfterTheStageMovedWhileHiddenIsAnimated)
{
    startBook(6);
    chooseEffect(1);
    w->TiaoDaoYe(1);
    // Each change moves or resizes the hidden stage in a layout pass; the turn after it
    // animates all the same.
    struct Change
    {
        const char *name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"a smaller window", [&] { w->resize(w->size() - QSize(100, 100)); }},
        {"a larger window", [&] { w->resize(w->size() + QSize(100, 100)); }},
        {"full screen", [&] { w->controls().cmdQuanPing->click(); }},
        {"back to the window", [&] { w->controls().cmdQuanPing->click(); }},
    };
    for (const Change &change : changes) {
        ASSERT_TRUE(waitFor([&] { return transition->idle(); }, 3000)) << change.name;
        const QRect stageBefore = w->controls().picDisp->geometry();
        change.apply();
        ASSERT_TRUE(waitFor([&] { return w->controls().picDisp->geometry() != stageBefore; }, 5000)) << change.name;
        ASSERT_FALSE(w->controls().picDisp->isVisible());
        QTest::qWait(100); // the layout pass has run
        const QString before = key();
        click(w->controls().cmdFanYe[1]);
        ASSERT_NE(key(), before) << change.name;
        EXPECT_FALSE(transition->idle()) << change.name;
        EXPECT_TRUE(w->controls().picDisp->isVisible()) << change.name;
        QCoreApplication::processEvents();
        EXPECT_FALSE(transition->idle()) << change.name;
        ASSERT_TRUE(waitFor([&] { return transition->idle(); }, 3000)) << change.name;
        EXPECT_TRUE(near(w->controls().picDisp->pixmap().toImage().pixelColor(
                             w->controls().picDisp->width() / 2, w->controls().picDisp->height() / 2),
                         colourOf(key())))
            << change.name;
    }
}

TEST_F(TransitionsInReader, TheNewPagesRegionsAnswerAClickDuringTheTransition)
{
    startBook(3, {korvana::test::readerItem(1, "3", 1, QRect(600, 600, 3000, 900), 1.0, 2.0)});
    setOption(&ReaderOptions::yidaolangdu, false); // the click alone plays
    chooseEffect(1);
    ASSERT_TRUE(waitFor([&] { return transition->idle(); }, 3000));
    QSignalSpy played(w.get(), &frmXiaoXueEn::itemHandedOver);
    click(w->controls().cmdFanYe[1]);
    ASSERT_EQ(key(), QStringLiteral("3"));
    ASSERT_FALSE(transition->idle());
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(played.count(), 1);
}

TEST_F(TransitionsInReader, ABurstOfTenClicksAlwaysShowsThePageAtTheCursor)
{
    startBook(12);
    w->TiaoDaoYe(1);
    for (const int effect : {0, 2}) {
        chooseEffect(effect);
        ASSERT_TRUE(waitFor([&] { return transition->idle(); }, 3000));
        w->TiaoDaoYe(1);
        // Ten clicks within a second, some while the neighbours are still being made.
        for (int i = 0; i < 10; ++i) {
            click(w->controls().cmdFanYe[1]);
            expectShownPageIsCurrent();
            QTest::qWait(i % 3 == 0 ? 60 : 5);
            expectShownPageIsCurrent();
        }
        ASSERT_TRUE(waitFor([&] { return transition->idle() && prefetcher->idle(); }, 5000));
        expectShownPageIsCurrent();
        if (effect == 0)
            EXPECT_EQ(key(), QStringLiteral("11")); // every click turned
        else
            EXPECT_GE(key().toInt(), 2); // clicks during a transition meet a disabled button
    }
    // The neighbours of the page shown are ready at the size shown, and a turn shows the
    // ready picture itself.
    const QString previous = QString::number(key().toInt() - 1);
    ASSERT_TRUE(waitFor([&] { return !prefetcher->picture(previous).isNull(); }, 5000));
    const QPixmap ready = prefetcher->picture(previous);
    EXPECT_EQ(ready.size(), w->controls().imgShuYe->size());
    ASSERT_TRUE(waitFor([&] { return transition->idle(); }, 3000));
    click(w->controls().cmdFanYe[0]);
    EXPECT_EQ(key(), previous);
    EXPECT_EQ(w->controls().imgShuYe->pixmap().cacheKey(), ready.cacheKey());
    expectShownPageIsCurrent();
    // Closing right after a click that asked for more pages waits for the worker.
    click(w->controls().cmdFanYe[0]);
    w->closeByProgram();
    w.reset();
}

TEST_F(TransitionsInReader, HoveringAJumpItemMakesItsPageReady)
{
    korvana::test::ItemRow jump = korvana::test::readerItem(1, "2", 1, QRect(600, 600, 3000, 900), 0, 0);
    jump.action = QStringLiteral("跳转书页");
    jump.jumpTo = 5.4;
    startBook(6, {jump});
    ASSERT_EQ(key(), QStringLiteral("2"));
    ASSERT_EQ(w->regions().count(), 1);
    ASSERT_TRUE(waitFor([&] { return prefetcher->idle(); }, 5000));
    EXPECT_TRUE(prefetcher->picture(QStringLiteral("5")).isNull());
    QTest::mouseMove(w->windowHandle(), centre(1));
    ASSERT_TRUE(waitFor([&] { return !prefetcher->picture(QStringLiteral("5")).isNull(); }, 5000));
    // The cursor stayed on the page shown.
    EXPECT_EQ(mdlDataBase::rsShuYe().absolutePosition(), 2);
}

TEST(PagePrefetching, HoldsAFewPagesAtTheShownSizeAndDropsThemOnResize)
{
    QLabel page;
    page.resize(40, 50);
    PagePrefetcher prefetcher(&page);
    QSignalSpy dropped(&prefetcher, &PagePrefetcher::dropped);
    const auto request = [](int n) {
        return PagePrefetcher::Request{QString::number(n), korvana::test::pagePicture(400, 500, colourOf(QString::number(n)))};
    };
    // Six pages one after another, and bytes that are no picture.
    for (int n = 1; n <= 6; ++n) {
        prefetcher.alsoWant(request(n));
        ASSERT_TRUE(waitFor([&] { return prefetcher.idle(); }, 5000)) << n;
    }
    prefetcher.alsoWant({QStringLiteral("7"), QByteArray("not a picture")});
    ASSERT_TRUE(waitFor([&] { return prefetcher.idle(); }, 5000));
    QStringList held;
    for (int n = 1; n <= 7; ++n)
        if (const QPixmap p = prefetcher.picture(QString::number(n)); !p.isNull()) {
            held << QString::number(n);
            EXPECT_EQ(p.size(), QSize(40, 50));
            EXPECT_TRUE(near(p.toImage().pixelColor(20, 25), colourOf(QString::number(n))));
        }
    // The least recently used go first.
    EXPECT_EQ(held, QStringList({QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")}));

    // A new size (of a hidden page: no resize event) drops them all.
    page.resize(30, 40);
    for (int n = 1; n <= 6; ++n)
        EXPECT_TRUE(prefetcher.picture(QString::number(n)).isNull()) << n;
    EXPECT_EQ(dropped.count(), 1);
    // Made again at the new size when wanted again.
    prefetcher.want({request(2)});
    ASSERT_TRUE(waitFor([&] { return !prefetcher.picture(QStringLiteral("2")).isNull(); }, 5000));
    EXPECT_EQ(prefetcher.picture(QStringLiteral("2")).size(), QSize(30, 40));
}

TEST(PageTransitionDrawing, AFrameCopiesTheOldAndNewPageWhereTheGeometrySays)
{
    QPixmap oldPage(100, 60);
    oldPage.fill(Qt::red);
    QPixmap newPage(100, 60);
    newPage.fill(Qt::blue);
    QPixmap stage(100, 60);
    stage.fill(Qt::green);
    QPainter painter(&stage);
    PageTransition::draw(painter, TransitionGeometry::horizontal(1, TurnDirection::Previous, QSize(100, 60), 30),
                         oldPage, newPage);
    painter.end();
    const QImage shown = stage.toImage();
    // The new page at 0..30, the old page squeezed into 30..100; nothing of the stage left.
    for (const int x : {0, 15, 28})
        EXPECT_EQ(shown.pixelColor(x, 30), QColor(Qt::blue)) << x;
    for (const int x : {31, 60, 99})
        EXPECT_EQ(shown.pixelColor(x, 30), QColor(Qt::red)) << x;
}

} // namespace
