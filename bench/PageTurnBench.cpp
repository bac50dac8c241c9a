// Turning to the next page in the reader, without a transition: from the click on 下一页
// (cmdFanYe_Click(1)) until the page area has been painted with the new page.
// Run: build/bench/page_turn_bench [--benchmark_repetitions=3]
//
// The book is made here: pages of 2000 x 2800 pixels stored as JPEG (quality 85; drawn text
// boxes, gradients, pictures and grain, so that the files are as hard to decode as scans),
// each with 30 items, all pages on one unit track that is not loaded (the audio does not
// take part). The reader runs offscreen on a 1920 x 1080 screen, where the page is fitted
// to the height of the page area.
//
// BM_NextPage       cmdFanYe_Click(1) -> picShuYe->repaint() returned (a synchronous paint),
//                   turn after turn: the prefetch has had no time to make the next page
//                   ready, so the turn waits for the worker or decodes the page itself
// BM_NextPageThroughEvents  a mouse click on 下一页 through the window -> the event loop
//                   has delivered the page picture's next paint
// BM_NextPagePrefetched  as BM_NextPage, but each turn waits (untimed) until the next page
//                   has been made ready ahead: the turn only swaps the ready picture in
// BM_NextPagePrefetchedThroughEvents  the same through a mouse click and the event loop
// BM_DecodeJpeg     only QPixmap::loadFromData of one page, the floor of a page turn
//                   without the prefetch
// BM_DecodeAndScale what the prefetch's worker does for one page: decode and scale to the
//                   displayed size
// BM_TransitionFrame  drawing one middle frame of a transition at 1920 x 1080 (argument:
//                   effect 1, 2, 3, or 4 for the jump's vertical transition)
// BM_TransitionDuration  a next-page turn with effect 1 (argument 0) or a jump (argument 1),
//                   from the click until the stage is hidden again
//
// Each iteration is timed by hand; the median of the single turns is reported as the
// counter median_ms (the framework's own time is their mean).

#include "content/ProgramEnv.h"
#include "content/mdlDataBase.h"
#include "content/mdlIniFile.h"
#include "reader/PagePrefetcher.h"
#include "reader/PageTransition.h"
#include "reader/ReaderControls.h"
#include "reader/ReaderWidgets.h"
#include "reader/frmXiaoXueEn.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"

#include "BookFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kPageWidth = 2000;
constexpr int kPageHeight = 2800;
constexpr int kPages = 6;
constexpr int kItemsPerPage = 30;

QByteArray pageJpeg(int number)
{
    QImage image(kPageWidth, kPageHeight, QImage::Format_RGB32);
    QLinearGradient paper(0, 0, kPageWidth, kPageHeight);
    paper.setColorAt(0, QColor(250, 247, 238));
    paper.setColorAt(1, QColor(236, 242, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), paper);
    QRandomGenerator rng(static_cast<quint32>(number) * 7919U + 1U);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(54);
    p.setFont(font);
    for (int i = 0; i < kItemsPerPage; ++i) {
        const QRect box(120 + (i % 2) * 900, 200 + (i / 2) * 170, 780, 140);
        p.setBrush(QColor::fromHsv(static_cast<int>(rng.bounded(360)), 60, 245));
        p.setPen(QPen(QColor(90, 120, 180), 4));
        p.drawRoundedRect(box, 24, 24);
        p.setPen(QColor(30, 40, 90));
        p.drawText(box.adjusted(24, 10, -24, -60), QStringLiteral("Page %1, sentence %2.").arg(number).arg(i + 1));
        p.drawText(box.adjusted(24, 74, -24, 0), QStringLiteral("第%1页，第%2句。").arg(number).arg(i + 1));
    }
    // A few pictures: shaded circles.
    for (int i = 0; i < 8; ++i) {
        const QPointF c(rng.bounded(kPageWidth), rng.bounded(kPageHeight));
        QRadialGradient g(c, 220);
        g.setColorAt(0, QColor::fromHsv(static_cast<int>(rng.bounded(360)), 200, 255));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, 220, 220);
    }
    p.end();
    // The grain of a scan.
    for (int y = 0; y < kPageHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kPageWidth; ++x) {
            const int d = static_cast<int>(rng.bounded(9)) - 4;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                           std::clamp(qBlue(c) + d, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

// The book, the program folder and the reader, made once for every benchmark.
struct Reader
{
    QTemporaryDir dir;
    std::unique_ptr<frmXiaoXueEn> window;
    QByteArray firstJpeg;

    Reader()
    {
        using korvana::test::ItemRow;
        using korvana::test::PageRow;
        std::vector<PageRow> pages;
        std::vector<ItemRow> items;
        for (int n = 1; n <= kPages; ++n) {
            PageRow page;
            page.key = QString::number(n);
            page.order = n;
            page.picture = pageJpeg(n);
            page.unitAudioKey = QStringLiteral("U1");
            page.firstPage = page.lastPage = n;
            page.right = kPageWidth * 15;
            page.bottom = kPageHeight * 15;
            if (n == 1)
                firstJpeg = page.picture.toByteArray();
            pages.push_back(page);
            for (int i = 0; i < kItemsPerPage; ++i) {
                ItemRow item;
                item.id = n * 100 + i;
                item.page = page.key;
                item.order = i + 1;
                item.left = (120 + (i % 2) * 900) * 15;
                item.top = (200 + (i / 2) * 170) * 15;
                item.width = 780 * 15;
                item.height = 140 * 15;
                item.start = 1.0 + i;
                item.end = 1.8 + i;
                items.push_back(item);
            }
        }
        const QString db = dir.filePath(QStringLiteral("content.db"));
        if (!korvana::test::writeContentDatabase(db, pages, items, {{QStringLiteral("U1"), QByteArray("not audio")}}))
            qFatal("cannot write the book");
        korvana::setProgramFolder(dir.path());
        korvana::setExecutableBaseName(QStringLiteral("KorvanaMain"));
        // No page-turn effect.
        for (const char *key : {"donghua1", "donghua2", "donghua3"})
            mdlIniFile::WriteIniString(QStringLiteral("shuye"), QString::fromLatin1(key), QStringLiteral("0"));
        mdlDataBase::LoadOptions options;
        options.correctionsFile = QString();
        if (!mdlDataBase::DaKaiShuJuKu(db, options))
            qFatal("cannot load the book");
        mdlDataBase::GuanBiShuJuKu();

        window = std::make_unique<frmXiaoXueEn>();
        window->Form_Load();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the reader did not show");
        // The first layout pass (50 ms after the last resize) reopens printed page 2.
        QTest::qWait(400);
    }

    // Back to the first page, painted, outside the timing.
    void rewind()
    {
        window->TiaoDaoYe(1);
        window->controls().picShuYe->repaint();
        QCoreApplication::processEvents();
    }
};

// Made at the first benchmark that needs it; main() ends it while the application still
// exists, since a window cannot outlive the application.
std::unique_ptr<Reader> g_reader;

Reader &reader()
{
    if (!g_reader)
        g_reader = std::make_unique<Reader>();
    return *g_reader;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};


korvana::reader::PagePrefetcher &prefetcher()
{
    return *reader().window->findChild<korvana::reader::PagePrefetcher *>(QStringLiteral("PagePrefetcher"));
}

// Untimed: lets the prefetch make the next page ready.
bool waitForNextPageReady()
{
    const int next = mdlDataBase::rsShuYe().absolutePosition() + 1;
    QElapsedTimer t;
    t.start();
    while (prefetcher().picture(QString::number(next)).isNull() && t.elapsed() < 10000)
        QTest::qWait(2);
    return !prefetcher().picture(QString::number(next)).isNull();
}

// 下一页 clicked in code until the page area has repainted; with `prefetched` each turn
// first waits, untimed, until the next page is ready.
void turnDirectly(benchmark::State &state, bool prefetched)
{
    Reader &r = reader();
    r.rewind();
    std::vector<double> turns;
    for (auto _ : state) {
        if (mdlDataBase::rsShuYe().absolutePosition() >= kPages)
            r.rewind();
        const int before = mdlDataBase::rsShuYe().absolutePosition();
        if (prefetched && !waitForNextPageReady()) {
            state.SkipWithError("the next page was not made ready");
            break;
        }
        QElapsedTimer t;
        t.start();
        r.window->controls().cmdFanYe[1]->click();
        r.window->controls().picShuYe->repaint();
        const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        if (mdlDataBase::rsShuYe().absolutePosition() != before + 1) {
            state.SkipWithError("the page did not turn");
            break;
        }
        state.SetIterationTime(seconds);
        turns.push_back(seconds * 1000);
        // Events the turn left behind (the bubble's fade, deferred deletes) run untimed.
        QCoreApplication::processEvents();
    }
    state.counters["median_ms"] = median(turns);
    state.counters["max_ms"] = turns.empty() ? 0 : *std::max_element(turns.begin(), turns.end());
    state.counters["page_w"] = r.window->controls().imgShuYe->width();
    state.counters["page_h"] = r.window->controls().imgShuYe->height();
}

void BM_NextPage(benchmark::State &state)
{
    turnDirectly(state, false);
}
BENCHMARK(BM_NextPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

void BM_NextPagePrefetched(benchmark::State &state)
{
    turnDirectly(state, true);
}
BENCHMARK(BM_NextPagePrefetched)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

// A real click on 下一页 until the page area has repainted; with `prefetched` each turn
// first waits, untimed, until the next page is ready.
void turnThroughEvents(benchmark::State &state, bool prefetched)
{
    Reader &r = reader();
    r.rewind();
    PaintCounter counter;
    r.window->controls().imgShuYe->installEventFilter(&counter);
    const auto *next = r.window->controls().cmdFanYe[1];
    const QPoint button = next->mapTo(r.window.get(), next->rect().center());
    std::vector<double> turns;
    for (auto _ : state) {
        if (mdlDataBase::rsShuYe().absolutePosition() >= kPages)
            r.rewind();
        const int before = mdlDataBase::rsShuYe().absolutePosition();
        if (prefetched && !waitForNextPageReady()) {
            state.SkipWithError("the next page was not made ready");
            break;
        }
        const int paints = counter.paints;
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(r.window->windowHandle(), Qt::LeftButton, {}, button);
        while (counter.paints == paints && t.elapsed() < 5000)
            QCoreApplication::processEvents();
        const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        if (mdlDataBase::rsShuYe().absolutePosition() != before + 1 || counter.paints == paints) {
            state.SkipWithError("the page did not turn or was not painted");
            break;
        }
        state.SetIterationTime(seconds);
        turns.push_back(seconds * 1000);
        QCoreApplication::processEvents();
    }
    r.window->controls().imgShuYe->removeEventFilter(&counter);
    state.counters["median_ms"] = median(turns);
    state.counters["max_ms"] = turns.empty() ? 0 : *std::max_element(turns.begin(), turns.end());
}
void BM_NextPageThroughEvents(benchmark::State &state)
{
    turnThroughEvents(state, false);
}
BENCHMARK(BM_NextPageThroughEvents)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

void BM_NextPagePrefetchedThroughEvents(benchmark::State &state)
{
    turnThroughEvents(state, true);
}
BENCHMARK(BM_NextPagePrefetchedThroughEvents)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

void BM_DecodeJpeg(benchmark::State &state)
{
    const QByteArray jpeg = reader().firstJpeg;
    std::vector<double> runs;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QPixmap p;
        benchmark::DoNotOptimize(p.loadFromData(jpeg));
        const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        runs.push_back(seconds * 1000);
    }
    state.counters["median_ms"] = median(runs);
    state.counters["jpeg_kB"] = static_cast<double>(jpeg.size()) / 1024.0;
}
BENCHMARK(BM_DecodeJpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

void BM_DecodeAndScale(benchmark::State &state)
{
    const QByteArray jpeg = reader().firstJpeg;
    const QSize shown = reader().window->controls().imgShuYe->size();
    std::vector<double> runs;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(korvana::reader::PagePrefetcher::decode(jpeg, shown));
        const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        runs.push_back(seconds * 1000);
    }
    state.counters["median_ms"] = median(runs);
}
BENCHMARK(BM_DecodeAndScale)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

void BM_TransitionFrame(benchmark::State &state)
{
    using namespace korvana::reader;
    const QSize size(1920, 1080);
    const QImage decoded = PagePrefetcher::decode(reader().firstJpeg, size);
    const QPixmap oldPage = QPixmap::fromImage(decoded);
    const QPixmap newPage = QPixmap::fromImage(decoded.mirrored(true, false));
    QPixmap stage = oldPage.copy();
    const int kind = static_cast<int>(state.range(0));
    const TransitionKind what = kind == 4 ? TransitionKind::jump() : TransitionKind::turn(kind, TurnDirection::Next);
    const int step = kind == 4 ? PageTransition::kJumpStep : 50;
    const int frames = TransitionGeometry::frameCount(what, size, step);
    std::vector<double> runs;
    int index = 0;
    for (auto _ : state) {
        // Frames from the middle third, where every copy has some width.
        const Frame frame = TransitionGeometry::frame(what, size, step, frames / 3 + index++ % (frames / 3));
        QElapsedTimer t;
        t.start();
        QPainter painter(&stage);
        PageTransition::draw(painter, frame, oldPage, newPage);
        painter.end();
        const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        runs.push_back(seconds * 1000);
    }
    state.counters["median_ms"] = median(runs);
    state.counters["max_ms"] = runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
}
BENCHMARK(BM_TransitionFrame)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(60);

void BM_TransitionDuration(benchmark::State &state)
{
    using korvana::reader::PageTransition;
    Reader &r = reader();
    const bool jump = state.range(0) == 1;
    PageTransition *transition = r.window->findChild<PageTransition *>(QStringLiteral("PageTransition"));
    // Effect 1 chosen through its picture for this benchmark only.
    emit r.window->controls().imgDongHua[0]->clicked();
    r.rewind();
    std::vector<double> runs;
    const auto settle = [&] {
        while (!transition->idle())
            QTest::qWait(5);
    };
    for (auto _ : state) {
        settle();
        if (mdlDataBase::rsShuYe().absolutePosition() >= kPages) {
            r.rewind();
            settle();
        }
        waitForNextPageReady();
        QElapsedTimer t;
        t.start();
        if (jump)
            r.window->TiaoDaoYe(mdlDataBase::rsShuYe().absolutePosition() + 1);
        else
            r.window->controls().cmdFanYe[1]->click();
        if (transition->idle()) {
            state.SkipWithError("no transition ran");
            break;
        }
        while (!transition->idle() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        runs.push_back(seconds * 1000);
    }
    emit r.window->controls().imgDongHua[0]->clicked();
    settle();
    state.counters["median_ms"] = median(runs);
    state.counters["page_w"] = r.window->controls().imgShuYe->width();
    state.counters["page_h"] = r.window->controls().imgShuYe->height();
}
BENCHMARK(BM_TransitionDuration)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

// The offscreen platform's notes about raise() and opacity (the bubble asks for both)
// would bury the results.
QtMessageHandler g_defaultHandler = nullptr;

void quietPlatformNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    g_defaultHandler(type, context, message);
}

int main(int argc, char **argv)
{
    g_defaultHandler = qInstallMessageHandler(quietPlatformNotes);
    // Offscreen, on one 1920 x 1080 screen, with private runtime and temporary folders.
    QTemporaryDir env;
    const QString screens = env.filePath(QStringLiteral("screens.json"));
    QFile f(screens);
    if (f.open(QIODevice::WriteOnly))
        f.write(R"({"windowFrameMargins": false, "screens": [{"name": "desk", "x": 0, "y": 0,
            "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
    qunsetenv("DISPLAY");
    qputenv("SDL_AUDIODRIVER", "dummy"); // a silent device: the audio takes no part
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_reader.reset();
    return 0;
}
