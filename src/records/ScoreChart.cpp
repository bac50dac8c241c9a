#include "records/ScoreChart.h"

#include "ui/Fonts.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvana::records {
namespace {

constexpr int kMarginLeft = 48;   // room for the percent labels
constexpr int kMarginRight = 16;
constexpr int kMarginTop = 40;    // room for the legend
constexpr int kMarginBottom = 40; // room for the day labels
constexpr double kDotRadius = 4.0;

int floorToTen(int value)
{
    return static_cast<int>(std::floor(value / 10.0)) * 10;
}

int ceilToTen(int value)
{
    return static_cast<int>(std::ceil(value / 10.0)) * 10;
}

} // namespace

std::pair<int, int> ScoreAxisRange(const QVector<DayScores> &history)
{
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
    return Qt::black;
}

ScoreChart::ScoreChart(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(240, 160);
}

void ScoreChart::setHistory(QVector<DayScores> history)
{
    m_history = std::move(history);
    update();
}

void ScoreChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setFont(fonts::programFont(fonts::SongTi, 9));
    const QFontMetrics fm = p.fontMetrics();

    // Legend: one entry per kind with the number of scored tests.
    int x = kMarginLeft;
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
        x += 16 + fm.horizontalAdvance(text) + 18;
    }

    const QRectF plot(kMarginLeft, kMarginTop, std::max(1, width() - kMarginLeft - kMarginRight),
                      std::max(1, height() - kMarginTop - kMarginBottom));
    const auto [low, high] = ScoreAxisRange(m_history);
    const auto yOf = [&, low = low, high = high](double percent) {
        return plot.bottom() - (percent - low) / (high - low) * plot.height();
    };

    // Horizontal grid every 10 %, labelled every 20 % (and at 0 %), the 0 % line darker.
    for (int v = low; v <= high; v += 10) {
        const double y = yOf(v);
        p.setPen(QPen(v == 0 ? QColor(0x60, 0x60, 0x60) : QColor(0xE4, 0xE4, 0xE4), v == 0 ? 1.5 : 1.0));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        if (v % 20 == 0 || v == low) {
            p.setPen(Qt::black);
            const QString label = QStringLiteral("%1%").arg(v);
            p.drawText(QPointF(plot.left() - 6 - fm.horizontalAdvance(label), y + fm.ascent() / 2.0 - 1), label);
        }
    }

    QVector<const DayScores *> days;
    for (const DayScores &day : m_history)
        if (!day.scores.isEmpty())
            days.append(&day);
    if (days.isEmpty()) {
        p.setPen(QColor(0x70, 0x70, 0x70));
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("还没有测试成绩。"));
        return;
    }

    // Days evenly spaced; their labels thinned out so that they never overlap.
    const double step = days.size() > 1 ? plot.width() / static_cast<double>(days.size()) : plot.width();
    const auto xOf = [&](qsizetype i) { return plot.left() + step * (static_cast<double>(i) + 0.5); };
    const int labelWidth = fm.horizontalAdvance(QStringLiteral("00-00")) + 8;
    const qsizetype every = std::max<qsizetype>(1, static_cast<qsizetype>(std::ceil(labelWidth / step)));
    p.setPen(Qt::black);
    for (qsizetype i = 0; i < days.size(); i += every) {
        const QDate d = days.at(i)->day;
        const bool newYear = i == 0 || days.at(i - every)->day.year() != d.year();
        const QString label = d.toString(QStringLiteral("MM-dd"));
        p.drawText(QPointF(xOf(i) - fm.horizontalAdvance(label) / 2.0, plot.bottom() + fm.height()), label);
        if (newYear) {
            const QString year = QString::number(d.year());
            p.drawText(QPointF(xOf(i) - fm.horizontalAdvance(year) / 2.0, plot.bottom() + 2 * fm.height()), year);
        }
    }

    // Each kind: its line through the day averages, then its dots, side by side on a day.
    int k = 0;
    for (TestKind kind : kTestKinds) {
        const double offset = (k++ - 1.5) * std::min(6.0, step / 6.0);
        const QColor color = TestKindColor(kind);
        QPainterPath line;
        bool started = false;
        for (qsizetype i = 0; i < days.size(); ++i) {
            double sum = 0;
            int n = 0;
            for (const TestScore &s : days.at(i)->scores)
                if (s.kind == kind) {
                    sum += s.percent;
                    ++n;
                }
            if (n == 0)
                continue;
            const QPointF at(xOf(i) + offset, yOf(sum / n));
            if (started)
                line.lineTo(at);
            else
                line.moveTo(at);
            started = true;
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, 2.0));
        p.drawPath(line);
        for (qsizetype i = 0; i < days.size(); ++i)
            for (const TestScore &s : days.at(i)->scores) {
                if (s.kind != kind)
                    continue;
                p.setBrush(s.complete ? QBrush(color) : QBrush(Qt::white));
                p.drawEllipse(QPointF(xOf(i) + offset, yOf(s.percent)), kDotRadius, kDotRadius);
            }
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
    setHistory({});
}

void ScoreView::setHistory(QVector<DayScores> history)
{
    m_note->setText(TamperedNote(history));
    QPalette pal = m_note->palette();
    pal.setColor(QPalette::WindowText, TamperedLineCount(history) > 0 ? Qt::red : Qt::darkGreen);
    m_note->setPalette(pal);
    m_chart->setHistory(std::move(history));
}

} // namespace korvana::records
