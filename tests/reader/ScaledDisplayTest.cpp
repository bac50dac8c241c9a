// The reader on a screen that scales by two, as a high-density display does: page pictures
// and page-turn frames are made in device pixels, so they are drawn one to one and stay crisp.
#include "ReaderFixture.h"

#include "reader/PagePrefetcher.h"
#include "reader/PageTransition.h"
#include "ui/PushButton.h"

#include <QLabel>
#include <QScreen>

using korvana::test::PageRow;
using korvana::test::readerPage;
using korvana::test::waitFor;
using korvana::reader::PagePrefetcher;
using korvana::reader::PageTransition;

namespace {

// The pages' colours, by key.
const QColor kColours[] = {QColor(220, 40, 40), QColor(40, 60, 220), QColor(40, 180, 60), QColor(200, 160, 30)};

PageRow colouredPage(int order)
{
    const QByteArray key = QByteArray::number(order);
    PageRow page = readerPage(key.constData(), order, order, order);
    page.picture = korvana::test::pagePicture(400, 500, kColours[order - 1]);
    return page;
}

QColor colourOf(const QString &key)
{
    return kColours[key.toInt() - 1];
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
           && std::abs(a.blue() - b.blue()) <= 3;
}

class ScaledDisplay : public korvana::test::ReaderFixture
{
protected:
    void startBook()
    {
        ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0) << "the test's screen scales by two";
        loadBook({colouredPage(1), colouredPage(2), colouredPage(3), colouredPage(4)}, {});
        start();
        transition = w->findChild<PageTransition *>(QStringLiteral("PageTransition"));
        prefetcher = w->findChild<PagePrefetcher *>(QStringLiteral("PagePrefetcher"));
        ASSERT_TRUE(transition && prefetcher);
    }
    void clickNext()
    {
        QWidget *next = w->controls().cmdFanYe[1];
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, next->mapTo(w.get(), next->rect().center()));
    }

    PageTransition *transition = nullptr;
    PagePrefetcher *prefetcher = nullptr;
};

TEST_F(ScaledDisplay, PagesMadeReadyAheadHaveTheDevicePixelsOfThePage)
{
    startBook();
    QLabel *page = w->controls().imgShuYe;
    const QSize device = page->size() * 2;
    ASSERT_TRUE(waitFor([&] { return prefetcher->idle(); }, 5000));
    EXPECT_EQ(prefetcher->displaySize(), device);

    clickNext();
    ASSERT_TRUE(waitFor([&] { return transition->idle(); }, 3000));
    const QPixmap shown = page->pixmap();
    EXPECT_EQ(shown.size(), device);
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    EXPECT_FALSE(page->hasScaledContents()) << "a ready picture is drawn as it is";
    const QImage drawn = page->grab().toImage();
    EXPECT_EQ(drawn.size(), device);
    const QColor corner = drawn.pixelColor(device.width() - 2, device.height() - 2);
    EXPECT_TRUE(near(corner, colourOf(key()))) << corner.name().toStdString();
}

TEST_F(ScaledDisplay, TurnsDrawTheirFramesOverTheWholePage)
{
    startBook();
    QLabel *stage = w->controls().picDisp;
    for (const int effect : {1, 2, 3}) {
        // The effect pictures: a click on one not chosen chooses it alone.
        QWidget *picture = w->controls().imgDongHua[static_cast<size_t>(effect - 1)];
        if (picture->property("tag").toString() != QStringLiteral("选中"))
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, picture->mapTo(w.get(), picture->rect().center()));
        ASSERT_TRUE(waitFor([&] { return transition->idle() && prefetcher->idle(); }, 5000));
        if (key() == QStringLiteral("4"))
            w->TiaoDaoYe(1);
        ASSERT_TRUE(waitFor([&] { return transition->idle() && prefetcher->idle(); }, 5000));
        const QColor oldColour = colourOf(key());
        clickNext();
        ASSERT_FALSE(transition->idle());
        EXPECT_EQ(transition->kind().effect, effect);
        const QColor newColour = colourOf(key());
        // While the turn runs, the stage's lower right quarter shows the new page next to the
        // old one at least once (frames that covered only the top left quarter, counted in
        // logical pixels, would not); it ends on the new page at device pixels.
        bool bothPages = false;
        while (!transition->idle() && !bothPages) {
            const QImage frame = stage->grab().toImage();
            bool oldSeen = false, newSeen = false;
            for (int x = frame.width() / 2; x < frame.width(); x += 2) {
                const QColor c = frame.pixelColor(x, frame.height() * 3 / 4);
                oldSeen = oldSeen || near(c, oldColour);
                newSeen = newSeen || near(c, newColour);
            }
            bothPages = oldSeen && newSeen;
            QTest::qWait(2);
        }
        EXPECT_TRUE(bothPages) << "effect " << effect;
        ASSERT_TRUE(waitFor([&] { return transition->idle(); }, 3000));
        EXPECT_EQ(stage->pixmap().devicePixelRatio(), 2.0);
        EXPECT_EQ(stage->pixmap().size(), stage->size() * 2);
    }
}

TEST_F(ScaledDisplay, TheSpeedHintLiesLeftOfTheSpeedBoxAndHidesNoControl)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0) << "the test's screen scales by two";
    loadBook({colouredPage(1)}, {});
    w = std::make_unique<frmXiaoXueEn>();
    w->Form_Load();
    w->show();
    ASSERT_TRUE(waitFor([&] { return w->isLaidOut(); }, 5000));
    EXPECT_EQ(korvana::test::speedHintPlacementFault(*w), "");
}

} // namespace
