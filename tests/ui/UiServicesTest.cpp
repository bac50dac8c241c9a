// The small shared services: twips, font stand-ins, background tiling, the topmost
// operation and the push button.

#include "ui/Fonts.h"
#include "ui/PlatformServices.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"
#include "ui/Twips.h"
#include "ui/mdlTopWindows.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(Twips, FifteenTwipsMakeOnePixel)
{
    using namespace korvana::twips;
    EXPECT_EQ(toPx(4290), 286);
    EXPECT_EQ(toPx(200), 13);   // 13.33
    EXPECT_EQ(toPx(1065), 71);
    EXPECT_EQ(toPx(7.5), 1);    // halves round away from zero
    EXPECT_EQ(toPx(-7.5), -1);
    EXPECT_EQ(toTwips(286), 4290);
    EXPECT_EQ(rectToPx(45, 300, 4200, 1725), QRect(3, 20, 280, 115));
}

TEST(Fonts, DesignFamiliesMapToInstalledStandIns)
{
    using namespace korvana::fonts;
    struct Case
    {
        QString family;
        QString first;
    };
    for (const Case &c : {Case{QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")},
                          Case{QStringLiteral("comic sans ms"), QStringLiteral("Comic Neue")},
                          Case{QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC")},
                          Case{QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")},
                          Case{QStringLiteral("Arial"), QStringLiteral("Arial")}}) {
        const QStringList families = familiesFor(c.family);
        ASSERT_FALSE(families.isEmpty());
        EXPECT_EQ(families.first(), c.first) << c.family.toStdString();
        EXPECT_EQ(families.last(), QStringLiteral("Noto Sans CJK SC")) << c.family.toStdString();
    }
    // The stand-ins are installed (the packages are part of the set-up).
    const QStringList installed = QFontDatabase::families();
    for (const char *name : {"Comic Neue", "Noto Serif CJK SC", "Noto Sans CJK SC"})
        EXPECT_TRUE(installed.contains(QString::fromLatin1(name))) << name;

    const QFont f = programFont(ComicSansMS, 20);
    EXPECT_EQ(f.families().first(), QStringLiteral("Comic Neue"));
    EXPECT_EQ(f.pointSizeF(), 20.0);
    EXPECT_EQ(programFont(ComicSansMS, 0).pointSizeF(), 9.0);
    EXPECT_EQ(programFont(ComicSansMS, 5000).pointSizeF(), 9.0);
}

TEST(Tiling, CopiesGoRowByRowUntilTheSurfaceIsCovered)
{
    using korvana::TilePositions;
    // 10x10 over 25x15: three across (the third passes the right edge), two rows.
    EXPECT_EQ(TilePositions(QSize(10, 10), QSize(25, 15)),
              (QVector<QPoint>{{0, 0}, {10, 0}, {20, 0}, {0, 10}, {10, 10}, {20, 10}}));
    // A row ends only when x passes the width, so an exact fit adds one copy at the edge.
    EXPECT_EQ(TilePositions(QSize(10, 10), QSize(20, 5)), (QVector<QPoint>{{0, 0}, {10, 0}, {20, 0}}));
    // A picture larger than the surface: one copy.
    EXPECT_EQ(TilePositions(QSize(50, 50), QSize(20, 20)), (QVector<QPoint>{{0, 0}}));
    // Nothing to tile with, or nothing to cover.
    EXPECT_TRUE(TilePositions(QSize(0, 10), QSize(20, 20)).isEmpty());
    EXPECT_TRUE(TilePositions(QSize(10, 0), QSize(20, 20)).isEmpty());
    EXPECT_TRUE(TilePositions(QSize(10, 10), QSize(-1, 20)).isEmpty());
}

TEST(Tiling, DrawsThePictureOverTheWholeSurface)
{
    QPixmap tile(4, 3);
    tile.fill(Qt::transparent);
    {
        QPainter p(&tile);
        p.fillRect(0, 0, 1, 1, Qt::red); // one red pixel in each copy's corner
    }
    QImage surface(11, 7, QImage::Format_ARGB32);
    surface.fill(Qt::white);
    {
        QPainter p(&surface);
        korvana::TilePicture(p, tile, surface.size());
    }
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) {
            const bool corner = x % 4 == 0 && y % 3 == 0;
            EXPECT_EQ(surface.pixelColor(x, y) == QColor(Qt::red), corner) << x << "," << y;
        }
}

// A paint device that draws nothing and adds up the area of every picture drawn on it.
class PixmapAreaCounter : public QPaintDevice
{
public:
    explicit PixmapAreaCounter(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    double area() const { return m_engine.area; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    struct Engine : QPaintEngine
    {
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override { area += r.width() * r.height(); }
        void drawTiledPixmap(const QRectF &r, const QPixmap &, const QPointF &) override
        {
            area += r.width() * r.height();
        }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        Type type() const override { return User; }
        double area = 0;
    };
    QSize m_size;
    mutable Engine m_engine;
};

TEST(Tiling, ABackgroundRepaintsOnlyTheExposedPartFromItsCache)
{
    QPixmap dot(1, 1);
    dot.fill(Qt::darkGreen);
    QPixmap tile(4, 3);
    tile.fill(Qt::white);
    {
        QPainter p(&tile);
        p.fillRect(0, 0, 1, 1, Qt::red);
    }
    korvana::TiledBackground background;
    background.resize(400, 300);
    background.setPicture(dot);

    // A 10 x 10 exposed square costs 100 pixels of drawing, not the whole surface.
    PixmapAreaCounter counter(background.size());
    background.render(&counter, QPoint(), QRegion(50, 60, 10, 10));
    EXPECT_LE(counter.area(), 100.0);
    background.render(&counter, QPoint(), QRegion(200, 100, 10, 10));
    EXPECT_LE(counter.area(), 200.0);
    EXPECT_EQ(background.cacheBuilds(), 1);

    // The exposed part shows the tiling from the widget's corner; a new picture or size
    // is drawn afresh.
    background.setPicture(tile);
    background.resize(401, 301);
    QImage shot(background.size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    background.render(&shot, QPoint(396, 294), QRegion(396, 294, 5, 7)); // the region lands at the offset
    EXPECT_EQ(background.cacheBuilds(), 2);
    for (int y = 290; y < 301; ++y)
        for (int x = 390; x < 401; ++x) {
            const bool exposed = x >= 396 && y >= 294;
            const QColor want = !exposed ? QColor(Qt::black) : x % 4 == 0 && y % 3 == 0 ? QColor(Qt::red) : QColor(Qt::white);
            EXPECT_EQ(shot.pixelColor(x, y), want) << x << "," << y;
        }
}

TEST(PlatformServices, OnlyWebAddressesAreOpenedAnythingElseIsTakenAsEmpty)
{
    // The home and repair addresses come from the settings file, which anyone may edit:
    // only an http or https address with a host reaches the desktop.
    const struct
    {
        const char *address;
        bool opened;
    } rows[] = {
        {"https://example.org/", true},
        {"http://127.0.0.1:8080/help/?from=korvana", true},
        {"HTTPS://Example.org/repair", true},
        {"", false},
        {"  ", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"data:text/html,<b>x</b>", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"smb://server/share", false},
        {"http:///no-host", false},
        {"example.org", false},
    };
    QStringList opened;
    korvana::ui::setUrlOpener([&](const QString &u) { opened << u; });
    for (const auto &r : rows) {
        opened.clear();
        korvana::ui::openUrl(QString::fromLatin1(r.address));
        EXPECT_EQ(opened, r.opened ? QStringList{QString::fromLatin1(r.address)} : QStringList{}) << r.address;
    }
    korvana::ui::setUrlOpener({});
}

TEST(SetTopWindow, MakesAShownWindowTopmostInPlace)
{
    QWidget window;
    window.setGeometry(120, 90, 200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect before = window.geometry();
    QWidget child(&window);
    mdlTopWindows::SetTopWindow(&child); // a child names its window
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
    // Again is harmless; nullptr does nothing.
    mdlTopWindows::SetTopWindow(&window);
    mdlTopWindows::SetTopWindow(nullptr);
    EXPECT_EQ(window.geometry(), before);

    // A window not shown yet stays hidden and keeps its own sizing on first show.
    QWidget hidden;
    mdlTopWindows::SetTopWindow(&hidden);
    EXPECT_TRUE(hidden.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_FALSE(hidden.testAttribute(Qt::WA_Resized));
    EXPECT_FALSE(hidden.testAttribute(Qt::WA_Moved));
}

TEST(PushButton, ClicksWhenEnabledAndKeepsCaptionAndTooltip)
{
    QWidget window;
    window.resize(200, 80);
    auto *button = new korvana::PushButton(QStringLiteral("确定"), &window);
    button->setGeometry(20, 20, 80, 28);
    button->setToolTip(QStringLiteral("关闭窗口"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(button, &QPushButton::clicked);
    const QPoint centre = button->geometry().center();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(clicks.count(), 1);
    button->setEnabled(false);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(button->text(), QStringLiteral("确定"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("关闭窗口"));
    // It draws itself: the face differs from the window behind it.
    button->setEnabled(true);
    const QImage shot = window.grab().toImage();
    EXPECT_NE(shot.pixelColor(centre.x() - 30, centre.y()), shot.pixelColor(5, 5));
}

TEST(PushButton, AMarkedLetterIsUnderlinedNotPrecededByTheMarkerAndAltLetterClicks)
{
    // A caption with "&" before a letter draws as the caption without it, the letter
    // underlined: its ink spans the same columns, and something (the line) differs.
    struct Case
    {
        const char *marked;
        const char *plain;
        Qt::Key key;
    };
    const Case cases[] = {
        {"录音&F", "录音F", Qt::Key_F},
        {"停止&S", "停止S", Qt::Key_S},
        {"&Play", "Play", Qt::Key_P},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.marked);
        QWidget window;
        window.resize(380, 60);
        auto *marked = new korvana::PushButton(QString::fromUtf8(c.marked), &window);
        auto *plain = new korvana::PushButton(QString::fromUtf8(c.plain), &window);
        auto *empty = new korvana::PushButton(QString(), &window);
        int at = 10;
        for (korvana::PushButton *b : {marked, plain, empty}) {
            b->setGeometry(at, 10, 110, 32);
            b->setFocusPolicy(Qt::NoFocus); // no focus ring in any picture
            at += 120;
        }
        EXPECT_EQ(marked->sizeHint(), plain->sizeHint());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QImage face = empty->grab().toImage();
        // The first and last columns where a caption's picture differs from the bare face.
        const auto inkColumns = [&face](const QImage &shot) {
            int left = shot.width(), right = -1;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixel(x, y) != face.pixel(x, y)) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            return std::pair{left, right};
        };
        const QImage a = marked->grab().toImage();
        const QImage b = plain->grab().toImage();
        const auto [markedLeft, markedRight] = inkColumns(a);
        const auto [plainLeft, plainRight] = inkColumns(b);
        ASSERT_GE(plainRight, plainLeft);
        EXPECT_LE(std::abs(markedLeft - plainLeft), 1) << markedLeft << " vs " << plainLeft;
        EXPECT_LE(std::abs(markedRight - plainRight), 1) << markedRight << " vs " << plainRight;
        EXPECT_NE(a, b) << "the marked letter is not underlined";

        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QSignalSpy clicks(marked, &QPushButton::clicked);
        QTest::keyClick(&window, c.key, Qt::AltModifier);
        EXPECT_TRUE(clicks.wait(2000)); // a shortcut clicks the button as an animated press
        EXPECT_EQ(clicks.count(), 1);
    }
}

} // namespace
