#pragma once
// The study-record viewer (caption "每日学习记录"): a parent reads the diary of any day.
// It takes the place of the window that opened it and gives the place back when it
// closes; it is made anew at each opening and deleted when closed, so the list of days is
// always fresh. Beside the records it offers a chart of the test scores over the days.

#include "records/ScoreChart.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"

#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWidget>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;

class frmXueXiJiLu;

namespace korvana::records {

// Where closing the viewer goes back to.
enum class ViewerReturn {
    ToReader, // the reader (opened from 家长, after a test, or by the sentence drill as it closes)
    ToOpener, // the window that opened it (the word drill, which sets the return marker "danci")
};

// The one way to open the viewer. `opener` is the window whose place it takes: null (or
// the reader) for the reader's 家长 button and a completed test, which stop what runs in
// the reader first; a drill otherwise, which is hidden and lends its position and size.
// An open viewer is brought to the front instead of opening a second one.
frmXueXiJiLu *OpenStudyRecordViewer(QWidget *opener = nullptr, ViewerReturn back = ViewerReturn::ToReader);
// The viewer now open, or nullptr.
frmXueXiJiLu *OpenedStudyRecordViewer();

// The return marker FanHuiBiaoJi: "danci" while a viewer opened with ToOpener is open,
// otherwise empty.
QString FanHuiBiaoJi();

// The reader's side-panel picture (its imgBackCeBian), tiled over the viewer's side panel.
// The reader sets it at start-up; a null picture leaves the panel a plain colour.
void SetViewerSidePicture(const QPixmap &picture);

} // namespace korvana::records

class frmXueXiJiLu : public QWidget
{
    Q_OBJECT
public:
    // Form_Load: the side picture, the list of days from the diary folder.
    explicit frmXueXiJiLu(QWidget *parent = nullptr);
    ~frmXueXiJiLu() override;

    // The day shown, "YYYY_MM_DD".
    QString shownDay() const { return m_shownDay; }
    // Switches between the records and the chart of scores.
    void showScores(bool scores);
    bool scoresShown() const;

    // Event handlers.
    void cmdJiLuRiQi_Click(int index); // 0 今天, 1 前一天, 2 后一天, 3 指定日期
    void cmdFanHui_Click();
    void tmrXianShiWan_Timer();
    void Form_Resize();

    // Controls.
    korvana::TiledBackground *picCeBian = nullptr; // side panel
    QLabel *imgBackCeBian = nullptr;               // side-panel picture (hidden; tiled over picCeBian)
    QListWidget *lstXueXiJiLu = nullptr;           // days with a record file, "2024-03-15"
    QLabel *lblDay = nullptr;                      // the shown date
    QVector<korvana::PushButton *> cmdJiLuRiQi;    // 今天, 前一天, 后一天, 指定日期
    korvana::PushButton *cmdFanHui = nullptr;      // 返回
    korvana::PushButton *scoreViewButton = nullptr; // switches to the chart and back
    QStackedWidget *viewStack = nullptr;           // the records or the chart, left of the panel
    QPlainTextEdit *txtXueXiJiLu = nullptr;        // the day's records, read-only
    korvana::records::ScoreView *scoreView = nullptr; // the chart of scores
    QTimer tmrXianShiWan;                          // 100 ms, once: the first day after showing
    QTimer tmrResize;                              // 50 ms: layout again after a resize

    // Side panel width in twips.
    static constexpr int PanelWidth = 2700;

    // Where closing goes back to (set by OpenStudyRecordViewer).
    void setReturnWindow(QWidget *window) { m_returnWindow = window; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutPanel();
    void showDayText(const QString &text);

    QString m_shownDay;               // the day shown, "YYYY_MM_DD"
    QPointer<QWidget> m_returnWindow; // the window closing shows again; the reader when null
    bool m_scoresLoaded = false;      // the chart has read the diary in this opening
};
