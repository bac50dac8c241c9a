/*
 * Opens, lays out and runs the study-record viewer, a window that shows one day's diary text or a
 * chart of test scores beside a side panel of day buttons and a list of days that have record
 * files. OpenStudyRecordViewer keeps at most one viewer alive through a guarded static pointer,
 * records where closing returns to and hands the opener's place to the viewer; closeEvent hands
 * the place back and empties the return marker. The constructor fills the list and starts a
 * one-shot timer whose timeout loads today's records once the event loop runs. Resizes run
 * Form_Resize at once and again through a 50 ms timer, and layoutPanel places each panel control
 * on fixed pixel rows.
 */
#include "records/frmXueXiJiLu.h"

#include "content/BookFiles.h"
#include "content/ProgramEnv.h"
#include "records/StudyRecords.h"
#include "records/ViewerRules.h"
#include "ui/Fonts.h"
#include "ui/ReadOnlyTextGuard.h"
#include "ui/ReaderHandOver.h"
#include "ui/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>

using korvana::PushButton;
using korvana::twips::toPx;
using korvana::twips::toTwips;
using korvana::ui::ReaderHandOver;

namespace korvana::records {
namespace {

// A QPointer, so it reads null once the viewer, deleted on close, is gone; that null is what lets
// the next call build a new viewer.
QPointer<frmXueXiJiLu> &openedViewer()
{
    static QPointer<frmXueXiJiLu> viewer;
    return viewer;
}

// Shared by all openings: set only when a viewer returns to a drill opener, and cleared in
// closeEvent.
QString &returnMarker()
{
    static QString marker;
    return marker;
}

// Kept here because the reader sets it before any viewer exists; each new viewer copies it in its
// constructor.
QPixmap &sidePicture()
{
    static QPixmap picture;
    return picture;
}

const QString kWordDrillMarker = QStringLiteral("danci");

} // namespace

frmXueXiJiLu *OpenStudyRecordViewer(QWidget *opener, ViewerReturn back)
{
    // A second opening only brings the existing viewer forward; the `opener` and `back` of this
    // call are ignored.
    if (frmXueXiJiLu *open = openedViewer()) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto *viewer = new frmXueXiJiLu;
    openedViewer() = viewer;
    // Returning to the opener needs a real opener that is not the reader host; otherwise
    // m_returnWindow stays null, which the class's own comment names as going back to the reader.
    const bool toOpener = back == ViewerReturn::ToOpener && opener && opener != ReaderHandOver::host();
    if (toOpener) {
        viewer->setReturnWindow(opener);
        returnMarker() = kWordDrillMarker;
    }
    // Called with the opener as given, even when it is null or the reader host.
    ReaderHandOver::takePlaceOf(opener, viewer);
    return viewer;
}

frmXueXiJiLu *OpenedStudyRecordViewer()
{
    return openedViewer();
}

QString FanHuiBiaoJi()
{
    return returnMarker();
}

void SetViewerSidePicture(const QPixmap &picture)
{
    sidePicture() = picture;
}

} // namespace korvana::records

namespace {

// Panel geometry in pixels: a margin, the date label, two rows of day buttons, the chart
// switch and 返回, then the list down to the panel's bottom edge.
constexpr int kMargin = 10;
constexpr int kLabelHeight = 52;
constexpr int kButtonHeight = 30;
constexpr int kGap = 4;
constexpr int kFirstRow = kMargin + kLabelHeight + 8;
constexpr int kSecondRow = kFirstRow + kButtonHeight + kGap;
constexpr int kSwitchRow = kSecondRow + kButtonHeight + 10;
constexpr int kReturnRow = kSwitchRow + kButtonHeight + kGap;
// With these values the rows start at 70, 104, 144 and 178 px, and the list at 218 px.
constexpr int kListTop = kReturnRow + kButtonHeight + 10;

const QString kShowScores = QStringLiteral("成绩图表");
const QString kShowRecords = QStringLiteral("学习记录");

} // namespace

frmXueXiJiLu::frmXueXiJiLu(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmXueXiJiLu"));
    setWindowTitle(QStringLiteral("每日学习记录"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The starting size is given in twips and converted; the side panel later takes PanelWidth
    // twips of the width.
    resize(toPx(9600), toPx(7200));

    viewStack = new QStackedWidget(this);
    txtXueXiJiLu = new QPlainTextEdit(viewStack);
    txtXueXiJiLu->setObjectName(QStringLiteral("txtXueXiJiLu"));
    txtXueXiJiLu->setFont(korvana::fonts::programFont(korvana::fonts::SongTi, 11));
    txtXueXiJiLu->setLineWrapMode(QPlainTextEdit::NoWrap);
    korvana::ui::ReadOnlyTextGuard::install(txtXueXiJiLu);
    scoreView = new korvana::records::ScoreView(viewStack);
    scoreView->setObjectName(QStringLiteral("scoreView"));
    viewStack->addWidget(txtXueXiJiLu);
    // The records text is added first, so the viewer opens on it; scoresShown compares the current
    // widget with scoreView.
    viewStack->addWidget(scoreView);

    picCeBian = new korvana::TiledBackground(this);
    picCeBian->setObjectName(QStringLiteral("picCeBian"));
    // Resizes of the panel itself reach eventFilter, which re-runs the layout through tmrResize.
    picCeBian->installEventFilter(this);
    imgBackCeBian = new QLabel(this);
    imgBackCeBian->setObjectName(QStringLiteral("imgBackCeBian"));
    // Only holds the picture; the panel tiles it through setPicture below.
    imgBackCeBian->hide();

    lblDay = new QLabel(QStringLiteral("记录日期"), picCeBian);
    lblDay->setObjectName(QStringLiteral("lblDay"));
    lblDay->setAlignment(Qt::AlignCenter);
    lblDay->setFont(korvana::fonts::programFont(korvana::fonts::SongTi, 14));

    const QStringList captions = {QStringLiteral("今天"), QStringLiteral("前一天"), QStringLiteral("后一天"),
                                  QStringLiteral("指定日期")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new PushButton(captions.at(i), picCeBian);
        b->setObjectName(QStringLiteral("cmdJiLuRiQi_%1").arg(i));
        // i is captured by value, so each button passes its own index, which cmdJiLuRiQi_Click
        // reads as 今天, 前一天, 后一天 or 指定日期.
        connect(b, &QPushButton::clicked, this, [this, i] { cmdJiLuRiQi_Click(i); });
        cmdJiLuRiQi.append(b);
    }
    scoreViewButton = new PushButton(kShowScores, picCeBian);
    scoreViewButton->setObjectName(QStringLiteral("scoreViewButton"));
    scoreViewButton->setToolTip(QStringLiteral("看每次测试的分数怎样随日期变化；再点一次回到学习记录。"));
    scoreViewButton->setFaceColor(QColor(0x2E, 0x86, 0xDE));
    // One button toggles: it always asks for the view that is not shown now.
    connect(scoreViewButton, &QPushButton::clicked, this, [this] { showScores(!scoresShown()); });
    cmdFanHui = new PushButton(QStringLiteral("返回"), picCeBian);
    cmdFanHui->setObjectName(QStringLiteral("cmdFanHui"));
    connect(cmdFanHui, &QPushButton::clicked, this, &frmXueXiJiLu::cmdFanHui_Click);

    lstXueXiJiLu = new QListWidget(picCeBian);
    lstXueXiJiLu->setObjectName(QStringLiteral("lstXueXiJiLu"));
    lstXueXiJiLu->setToolTip(QStringLiteral("学习记录，双击查看。"));
    // A double click acts as the 指定日期 button, which reads the selected entry.
    connect(lstXueXiJiLu, &QListWidget::itemDoubleClicked, this, [this] { cmdJiLuRiQi_Click(3); });

    tmrXianShiWan.setObjectName(QStringLiteral("tmrXianShiWan"));
    tmrXianShiWan.setInterval(100);
    tmrXianShiWan.setSingleShot(true);
    connect(&tmrXianShiWan, &QTimer::timeout, this, &frmXueXiJiLu::tmrXianShiWan_Timer);
    tmrResize.setObjectName(QStringLiteral("tmrResize"));
    tmrResize.setInterval(50);
    // Repeating, but Form_Resize stops it on entry, so each start gives one delayed layout.
    connect(&tmrResize, &QTimer::timeout, this, &frmXueXiJiLu::Form_Resize);

    // Form_Load: the reader's side picture, then the days that have a record file.
    imgBackCeBian->setPixmap(korvana::records::sidePicture());
    picCeBian->setPicture(imgBackCeBian->pixmap());
    // Filled once per viewer; since each opening builds a new viewer, files added since the last
    // opening appear.
    lstXueXiJiLu->addItems(korvana::records::RecordDayList(korvana::bookFiles().diaryFolder()));

    // Set before the first load so the shown day is defined even before the timer's first click.
    m_shownDay = mdlFileBinText::StudyDay();
    Form_Resize();
    tmrXianShiWan.start();
}

frmXueXiJiLu::~frmXueXiJiLu() = default;

void frmXueXiJiLu::tmrXianShiWan_Timer()
{
    tmrXianShiWan.stop();
    cmdJiLuRiQi_Click(0);
    cmdJiLuRiQi.at(0)->setFocus();
}

void frmXueXiJiLu::cmdJiLuRiQi_Click(int index)
{
    if (index < 0 || index >= cmdJiLuRiQi.size())
        return;
    PushButton *pressed = cmdJiLuRiQi.at(index);
    // Disabled for the duration of the load and enabled again at the end, whichever branch runs.
    pressed->setEnabled(false);

    QString day;
    switch (index) {
    case 0:
        day = mdlFileBinText::StudyDay();
        break;
    case 1:
    case 2:
        // Steps from the shown day, not from today: shown "2024_03_01" and 前一天 gives "2024_02_29";
        // an unreadable shown day comes back unchanged and is read again.
        day = korvana::records::StepDay(m_shownDay, index == 1 ? -1 : 1);
        break;
    default:
        // Only a selected current item counts; with none, day stays empty and the branch below
        // handles it.
        if (QListWidgetItem *item = lstXueXiJiLu->currentItem(); item && item->isSelected())
            day = korvana::records::DayOfListEntry(item->text());
        break;
    }

    if (day.isEmpty()) {
        // 指定日期 with nothing selected: no file to read. The shown day stays, so that
        // 前一天 and 后一天 still step from it, and the label says no day is shown.
        lblDay->setText(QStringLiteral("记录日期"));
        showDayText(mdlFileBinText::kNoRecords);
    } else {
        m_shownDay = day;
        lblDay->setText(korvana::records::DayLabel(day));
        showDayText(QStringLiteral("正在加载"));
        // The synchronous repaint puts the placeholder on screen before ReadDayRecords runs, since
        // no event is processed until this method returns.
        txtXueXiJiLu->viewport()->repaint();
        const QString records = mdlFileBinText::ReadDayRecords(day + QStringLiteral(".txt"));
        showDayText(records);
        // The list selection follows only when the day has records; a day without a file leaves
        // the selection where it was.
        if (records != mdlFileBinText::kNoRecords) {
            const QList<QListWidgetItem *> found =
                lstXueXiJiLu->findItems(korvana::records::ListEntryOfDay(day), Qt::MatchExactly);
            if (!found.isEmpty())
                lstXueXiJiLu->setCurrentItem(found.first());
        }
    }

    pressed->setEnabled(true);
    // After 指定日期 focus goes to the list, so the next choice can be made there at once.
    if (index == 3)
        lstXueXiJiLu->setFocus();
    else
        pressed->setFocus();
}

void frmXueXiJiLu::showDayText(const QString &text)
{
    txtXueXiJiLu->setPlainText(text);
    // The caret at the end brings the newest records into view.
    txtXueXiJiLu->moveCursor(QTextCursor::End);
    txtXueXiJiLu->ensureCursorVisible();
}

void frmXueXiJiLu::showScores(bool scores)
{
    // The chart history is read once per viewer, from every list entry, on the first switch to the
    // chart; later switches reuse it.
    if (scores && !m_scoresLoaded) {
        QStringList days;
        for (int i = 0; i < lstXueXiJiLu->count(); ++i)
            days.append(lstXueXiJiLu->item(i)->text());
        scoreView->setHistory(korvana::records::ReadScoreHistory(days));
        m_scoresLoaded = true;
    }
    // The cast gives both branches of the conditional one pointer type.
    viewStack->setCurrentWidget(scores ? static_cast<QWidget *>(scoreView) : txtXueXiJiLu);
    scoreViewButton->setText(scores ? kShowRecords : kShowScores);
}

bool frmXueXiJiLu::scoresShown() const
{
    return viewStack->currentWidget() == scoreView;
}

void frmXueXiJiLu::cmdFanHui_Click()
{
    close();
}

void frmXueXiJiLu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
    // Lays out now and once more 50 ms later through tmrResize.
    tmrResize.start();
}

void frmXueXiJiLu::Form_Resize()
{
    tmrResize.stop();
    // A minimized window keeps its last layout.
    if (isMinimized())
        return;
    const int panel = toPx(PanelWidth);
    // The text area takes what the panel leaves, never a negative width.
    viewStack->setGeometry(0, 0, std::max(0, width() - panel), height());
    picCeBian->setGeometry(width() - panel, 0, panel, height());
    layoutPanel();
}

void frmXueXiJiLu::layoutPanel()
{
    const int inner = picCeBian->width() - 2 * kMargin;
    // A 180 px panel gives inner = 160 and half = 78, so the right column starts at 10 + 78 + 4 =
    // 92.
    const int half = (inner - kGap) / 2;
    lblDay->setGeometry(kMargin, kMargin, inner, kLabelHeight);
    // The first row holds 前一天 and 后一天, the second 今天 and 指定日期; positions follow the button
    // indices, not their creation order.
    cmdJiLuRiQi.at(1)->setGeometry(kMargin, kFirstRow, half, kButtonHeight);
    cmdJiLuRiQi.at(2)->setGeometry(kMargin + half + kGap, kFirstRow, half, kButtonHeight);
    cmdJiLuRiQi.at(0)->setGeometry(kMargin, kSecondRow, half, kButtonHeight);
    cmdJiLuRiQi.at(3)->setGeometry(kMargin + half + kGap, kSecondRow, half, kButtonHeight);
    scoreViewButton->setGeometry(kMargin, kSwitchRow, inner, kButtonHeight);
    cmdFanHui->setGeometry(kMargin, kReturnRow, inner, kButtonHeight);

    // Heights go through twips because the minimum is in twips; with fewer than 600 twips below
    // kListTop the list is hidden instead of squeezed.
    const int listHeight = korvana::records::ListHeightInPanel(toTwips(picCeBian->height()), toTwips(kListTop));
    if (listHeight < 0) {
        lstXueXiJiLu->hide();
    } else {
        lstXueXiJiLu->setGeometry(kMargin, kListTop, inner, toPx(listHeight));
        lstXueXiJiLu->show();
    }
    picCeBian->update();
}

bool frmXueXiJiLu::eventFilter(QObject *watched, QEvent *event)
{
    // picCeBian_Resize: lay out again a moment later.
    if (watched == picCeBian && event->type() == QEvent::Resize)
        tmrResize.start();
    return QWidget::eventFilter(watched, event);
}

void frmXueXiJiLu::closeEvent(QCloseEvent *event)
{
    // Unloading: back to the window that lent its place, then the marker is emptied.
    QWidget::closeEvent(event);
    // A refused close changes nothing: timers keep running and the place is not handed back.
    if (!event->isAccepted())
        return;
    tmrXianShiWan.stop();
    tmrResize.stop();
    // m_returnWindow is a QPointer, so an opener deleted meanwhile arrives here as null.
    korvana::ui::ReaderHandOver::giveBackTo(this, m_returnWindow.data());
    // Cleared after the hand-over, so FanHuiBiaoJi still reads "danci" while the place is given
    // back.
    korvana::records::returnMarker().clear();
}
