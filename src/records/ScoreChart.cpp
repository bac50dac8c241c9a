/*
 * Turns a list of day scores into a painted chart. ScoreChartGeometry maps each scored day to an
 * evenly spaced x and each percent to a y inside a plot rectangle. paintEvent and the tooltip
 * handler each build a fresh geometry from the current history and widget size, so the dots they
 * draw and the dots they hit-test agree. ScoreView wraps the chart with a title and a note label
 * and feeds both from one history. A geometry holds pointers into the history it was built from,
 * so it must not outlive that vector.
 */
#include "records/ScoreChart.h"

#include "ui/Fonts.h"

#include <QLabel>
#include <QPainter>
#include <QHelpEvent>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace korvana::records {
namespace {

constexpr double kDotRadius = 4.0;

int floorToTen(int value)
{
    // Uses floor on a double because integer division truncates toward zero: -23 becomes -30 here,
    // where it would become -20.
    return static_cast<int>(std::floor(value / 10.0)) * 10;
}

int ceilToTen(int value)
{
    // Rounds up to the next multiple of 10, so 105 becomes 110.
    return static_cast<int>(std::ceil(value / 10.0)) * 10;
}

} // namespace

std::pair<int, int> ScoreAxisRange(const QVector<DayScores> &history)
{
    // Starting at 0 and 100 keeps that span always on the axis; scores of -23 and 90 give {-30,
    // 100}.
    int low = 0;
    int high = 100;
    for (const DayScores &day : history)
        for (const TestScore &s : day.scores) {
            low = std::min(low, floorToTen(s.percent));
            high = std::max(high, ceilToTen(s.percent));
        }
    return {low, high};
}

int TamperedLineCount(const QVector<DayScores> &history)
{
    int lines = 0;
    for (const DayScores &day : history)
        lines += day.tamperedLines;
    return lines;
}

QString TamperedNote(const QVector<DayScores> &history)
{
    const int lines = TamperedLineCount(history);
    // Counts the days with at least one failed line, so the note can give days and lines apart,
    // such as 3 lines on 2 days.
    const auto days = std::count_if(history.begin(), history.end(), [](const DayScores &d) { return d.tamperedLines > 0; });
    if (lines == 0)
        return QStringLiteral("所有记录都通过了检查。");
    return QStringLiteral("有%1天共%2条记录被人为更改过，没有计入图表。").arg(days).arg(lines);
}

QColor TestKindColor(TestKind kind)
{
    switch (kind) {
    case TestKind::Listening:
        return QColor(0x1F, 0x77, 0xD0);
    case TestKind::Recognition:
        return QColor(0xE0, 0x7A, 0x10);
    case TestKind::WordDrill:
        return QColor(0x2A, 0x9D, 0x4A);
    case TestKind::SentenceDrill:
        return QColor(0xB0, 0x3A, 0xB8);
    }
    // Reached only for a value outside the four enumerators.
    return Qt::black;
}

ScoreChartGeometry::ScoreChartGeometry(const QVector<DayScores> &history, QSize surface)
{
    // Each side is kept at least 1 pixel even when the widget is smaller than its margins.
    m_plot = QRectF(MarginLeft, MarginTop, std::max(1, surface.width() - MarginLeft - MarginRight),
                    std::max(1, surface.height() - MarginTop - MarginBottom));
    std::tie(m_low, m_high) = ScoreAxisRange(history);
    for (const DayScores &day : history)
        if (!day.scores.isEmpty())
            m_days.append(&day);
    // The max with 1 avoids a division by zero when no day has scores; a width of 400 with 8 days
    // gives a step of 50.
    m_step = m_plot.width() / static_cast<double>(std::max<qsizetype>(1, m_days.size()));
}

double ScoreChartGeometry::dayX(qsizetype index) const
{
    // The half step centres a day in its column: with a step of 50, day 0 sits 25 pixels right of
    // the plot's left edge.
    return m_plot.left() + m_step * (static_cast<double>(index) + 0.5);
}

double ScoreChartGeometry::scoreY(double percent) const
{
    // m_high - m_low is always at least 100, since low is at most 0 and high at least 100. With
    // -30..100 and a height of 260, 0 % lies 60 pixels above the bottom.
    return m_plot.bottom() - (percent - m_low) / (m_high - m_low) * m_plot.height();
}

double ScoreChartGeometry::kindOffset(TestKind kind) const
{
    const auto k = static_cast<double>(std::find(kTestKinds.begin(), kTestKinds.end(), kind) - kTestKinds.begin());
    // The kinds' indices 0 to 3 become -1.5 to 1.5, scaled by at most 6 pixels; a step of 50 gives
    // shifts of -9, -3, 3 and 9.
    return (k - (kTestKindCount - 1) / 2.0) * std::min(6.0, m_step / 6.0);
}

QVector<ScoreChartGeometry::Dot> ScoreChartGeometry::dots() const
{
    QVector<Dot> out;
    for (TestKind kind : kTestKinds)
        for (qsizetype i = 0; i < m_days.size(); ++i)
            for (const TestScore &s : m_days.at(i)->scores)
                if (s.kind == kind)
                    out.append({QPointF(dayX(i) + kindOffset(kind), scoreY(s.percent)), m_days.at(i)->day, s});
    return out;
}

std::optional<ScoreChartGeometry::Dot> ScoreChartGeometry::dotAt(QPointF point, double radius) const
{
    std::optional<Dot> best;
    // Squared distances avoid a square root. The "<=" lets a later dot at the same distance win,
    // and later dots are painted on top.
    double bestDistance = radius * radius;
    for (const Dot &d : dots()) {
        const QPointF delta = d.at - point;
        const double distance = QPointF::dotProduct(delta, delta);
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = d;
        }
    }
    return best;
}

qsizetype ScoreChartGeometry::labelEvery(int labelWidth) const
{
    // A label 48 wide with a step of 20 gives ceil(2.4) = 3, so every third day is labelled.
    return std::max<qsizetype>(1, static_cast<qsizetype>(std::ceil(labelWidth / m_step)));
}

ScoreChart::ScoreChart(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills the whole rectangle first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(240, 160);
}

void ScoreChart::setHistory(QVector<DayScores> history)
{
    m_history = std::move(history);
    // The geometry is rebuilt at the next paint, so nothing else needs refreshing here.
    update();
}

QString ScoreChart::dotText(const ScoreChartGeometry::Dot &dot)
{
    // The first arg call fills %1 to %3 with the three strings; the next two fill %4 and %5.
    return QStringLiteral("%1 %2 %3 %4%（%5）")
        .arg(dot.day.toString(QStringLiteral("yyyy-MM-dd")), dot.score.time.toString(QStringLiteral("HH:mm")),
             TestKindName(dot.score.kind))
        .arg(dot.score.percent)
        .arg(dot.score.complete ? QStringLiteral("全部完成") : QStringLiteral("没有全部完成"));
}

bool ScoreChart::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        // Built from the current size, as paintEvent does, so the hit test matches what was drawn.
        const ScoreChartGeometry geometry(m_history, size());
        // Three extra pixels of slack around the dot make it easier to hover.
        if (const auto dot = geometry.dotAt(help->pos(), kDotRadius + 3))
            QToolTip::showText(help->globalPos(), dotText(*dot), this);
        else
            QToolTip::hideText();
        // Returning true in both cases keeps the base class from handling the tooltip itself.
        return true;
    }
    return QWidget::event(event);
}

void ScoreChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setFont(fonts::programFont(fonts::SongTi, 9));
    const QFontMetrics fm = p.fontMetrics();
    const ScoreChartGeometry geometry(m_history, size());
    const QRectF plot = geometry.plot();

    // Legend: one entry per kind with the number of scored tests.
    int x = ScoreChartGeometry::MarginLeft;
    for (TestKind kind : kTestKinds) {
        int count = 0;
        for (const DayScores &day : m_history)
            count += static_cast<int>(std::count_if(day.scores.begin(), day.scores.end(),
                                                    [kind](const TestScore &s) { return s.kind == kind; }));
        const QString text = QStringLiteral("%1（%2次）").arg(TestKindName(kind)).arg(count);
        p.setPen(Qt::NoPen);
        p.setBrush(TestKindColor(kind));
        p.drawEllipse(QPointF(x + 6, 18), 5, 5);
        p.setPen(Qt::black);
        p.drawText(x + 16, 18 + fm.ascent() / 2 - 1, text);
        // The next entry starts after the dot, the text and an 18-pixel gap.
        x += 16 + fm.horizontalAdvance(text) + 18;
    }

    // Horizontal grid every 10 %, labelled every 20 % (and at the bottom), the 0 % line darker.
    for (int v = geometry.axisLow(); v <= geometry.axisHigh(); v += 10) {
        const double y = geometry.scoreY(v);
        p.setPen(QPen(v == 0 ? QColor(0x60, 0x60, 0x60) : QColor(0xE4, 0xE4, 0xE4), v == 0 ? 1.5 : 1.0));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        // The bottom is labelled too, since it can fall on an odd ten such as -30.
        if (v % 20 == 0 || v == geometry.axisLow()) {
            p.setPen(Qt::black);
            const QString label = QStringLiteral("%1%").arg(v);
            p.drawText(QPointF(plot.left() - 6 - fm.horizontalAdvance(label), y + fm.ascent() / 2.0 - 1), label);
        }
    }

    const QVector<const DayScores *> &days = geometry.days();
    // The grid is still drawn with no scored days, so the empty chart keeps its axis.
    if (days.isEmpty()) {
        p.setPen(QColor(0x70, 0x70, 0x70));
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("还没有测试成绩。"));
        return;
    }

    // Day labels, thinned out so that they never overlap; the year under the first of each year.
    const qsizetype every = geometry.labelEvery(fm.horizontalAdvance(QStringLiteral("00-00")) + 8);
    p.setPen(Qt::black);
    for (qsizetype i = 0; i < days.size(); i += every) {
        const QDate d = days.at(i)->day;
        const double dx = geometry.dayX(i);
        const QString label = d.toString(QStringLiteral("MM-dd"));
        p.drawText(QPointF(dx - fm.horizontalAdvance(label) / 2.0, plot.bottom() + fm.height()), label);
        // Compares with the previously labelled day, so the year appears whenever it changes
        // between labels.
        if (i == 0 || days.at(i - every)->day.year() != d.year()) {
            const QString year = QString::number(d.year());
            p.drawText(QPointF(dx - fm.horizontalAdvance(year) / 2.0, plot.bottom() + 2 * fm.height()), year);
        }
    }

    // Each kind's line joins its day averages.
    for (TestKind kind : kTestKinds) {
        QPainterPath line;
        for (qsizetype i = 0; i < days.size(); ++i) {
            double sum = 0;
            int n = 0;
            for (const TestScore &s : days.at(i)->scores)
                if (s.kind == kind) {
                    sum += s.percent;
                    ++n;
                }
            // Days without this kind are skipped, so its line runs straight across them.
            if (n == 0)
                continue;
            const QPointF at(geometry.dayX(i) + geometry.kindOffset(kind), geometry.scoreY(sum / n));
            // The first point starts the path; otherwise it would begin at the origin.
            if (line.elementCount() == 0)
                line.moveTo(at);
            else
                line.lineTo(at);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(TestKindColor(kind), 2.0));
        p.drawPath(line);
    }
    // Then the dots on top: filled for a completed test, hollow for one stopped early.
    for (const ScoreChartGeometry::Dot &dot : geometry.dots()) {
        const QColor color = TestKindColor(dot.score.kind);
        p.setPen(QPen(color, 2.0));
        p.setBrush(dot.score.complete ? QBrush(color) : QBrush(Qt::white));
        p.drawEllipse(dot.at, kDotRadius, kDotRadius);
    }
}

ScoreView::ScoreView(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto *title = new QLabel(QStringLiteral("每次测试的分数（实心点：全部完成；空心点：没有全部完成）"), this);
    title->setFont(fonts::programFont(fonts::SongTi, 11));
    m_chart = new ScoreChart(this);
    m_chart->setObjectName(QStringLiteral("scoreChart"));
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("scoreNote"));
    m_note->setFont(fonts::programFont(fonts::SongTi, 10));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(title);
    layout->addWidget(m_chart, 1);
    layout->addWidget(m_note);
    // Empty history sets the initial note, which is the green all-checked text.
    setHistory({});
}

void ScoreView::setHistory(QVector<DayScores> history)
{
    // The note is computed before the history is moved into the chart, after which it must not be
    // read.
    m_note->setText(TamperedNote(history));
    QPalette pal = m_note->palette();
    pal.setColor(QPalette::WindowText, TamperedLineCount(history) > 0 ? Qt::red : Qt::darkGreen);
    m_note->setPalette(pal);
    m_chart->setHistory(std::move(history));
}

} // namespace korvana::records
