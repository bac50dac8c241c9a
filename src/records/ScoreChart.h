#pragma once
// The viewer's second view: the scores of finished tests over the days, one series per
// kind of test, drawn with QPainter. Days run along the x axis, evenly spaced, oldest on
// the left; each test is a dot on its day (filled when the test was completed, hollow when
// it was stopped early), and each series' line joins the day averages of its kind. The y
// axis runs from 0 % to 100 % and is extended downwards, in steps of 10 %, far enough to
// show the lowest score, since a score can be negative when hints outweigh right answers.
// Lines that failed their check are left out and counted in the note under the chart.

#include "records/ScoreHistory.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class QLabel;

namespace korvana::records {

// The y axis for a history: {lowest, highest} in percent. The top is 100 (higher when a
// score is higher); the bottom is 0, or the lowest score rounded down to a multiple of 10.
std::pair<int, int> ScoreAxisRange(const QVector<DayScores> &history);
// Lines that failed their check, over all days.
int TamperedLineCount(const QVector<DayScores> &history);
// The note beside the chart: how many lines failed their check and were left out.
QString TamperedNote(const QVector<DayScores> &history);
// A series' colour.
QColor TestKindColor(TestKind kind);

// Where everything of the chart goes on a surface of a given size: the plot area, the
// axis, a day's x, a score's y, and each test's dot. Painting and tooltips both use it.
class ScoreChartGeometry
{
public:
    ScoreChartGeometry(const QVector<DayScores> &history, QSize surface);

    // One test's dot.
    struct Dot
    {
        QPointF at;
        QDate day;
        TestScore score;
    };

    QRectF plot() const { return m_plot; }
    int axisLow() const { return m_low; }
    int axisHigh() const { return m_high; }
    // The days that have scores, oldest first; index i is drawn at dayX(i).
    const QVector<const DayScores *> &days() const { return m_days; }
    double dayX(qsizetype index) const;
    double scoreY(double percent) const;
    // The sideways shift of a kind's dots and line on its day, so that the kinds stand side by side.
    double kindOffset(TestKind kind) const;
    // Every test's dot, kind by kind.
    QVector<Dot> dots() const;
    // The dot nearest `point` within `radius`, or nothing.
    std::optional<Dot> dotAt(QPointF point, double radius) const;
    // Label every n-th day so that labels `labelWidth` wide never overlap.
    qsizetype labelEvery(int labelWidth) const;

    static constexpr int MarginLeft = 48;   // room for the percent labels
    static constexpr int MarginRight = 16;
    static constexpr int MarginTop = 40;    // room for the legend
    static constexpr int MarginBottom = 40; // room for the day labels

private:
    QRectF m_plot;                     // the area inside the axes
    int m_low = 0;                     // the axis' bottom, percent
    int m_high = 100;                  // the axis' top, percent
    QVector<const DayScores *> m_days; // the days with scores (into the history given)
    double m_step = 1;                 // the distance between two days
};

// The plotting surface.
class ScoreChart : public QWidget
{
    Q_OBJECT
public:
    explicit ScoreChart(QWidget *parent = nullptr);

    void setHistory(QVector<DayScores> history);
    const QVector<DayScores> &history() const { return m_history; }

    // The tooltip of a dot: day, time, kind, score and whether the test was completed.
    static QString dotText(const ScoreChartGeometry::Dot &dot);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QVector<DayScores> m_history; // the days that have scores or failed lines, oldest first
};

// The chart with its title and its note, as the viewer shows it.
class ScoreView : public QWidget
{
    Q_OBJECT
public:
    explicit ScoreView(QWidget *parent = nullptr);

    void setHistory(QVector<DayScores> history);
    ScoreChart *chart() const { return m_chart; }
    QLabel *note() const { return m_note; }

private:
    ScoreChart *m_chart = nullptr; // the plot
    QLabel *m_note = nullptr;      // the count of lines left out
};

} // namespace korvana::records
