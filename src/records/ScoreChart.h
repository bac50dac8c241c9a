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

// The plotting surface.
class ScoreChart : public QWidget
{
    Q_OBJECT
public:
    explicit ScoreChart(QWidget *parent = nullptr);

    void setHistory(QVector<DayScores> history);
    const QVector<DayScores> &history() const { return m_history; }

protected:
    void paintEvent(QPaintEvent *event) override;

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
