/*
 * Builds the segmented-reading window at a fixed twips layout and wires it together: clicks on the
 * bar move the red section through SectionBar, cmdAB reads the section through SectionPlayer, the
 * recorder buttons drive RecorderControls, and WaveformBuilder fills the bar's upper waveform.
 * Stretch times are read from modBass::state() (DuanQiDian to DuanZhongDian), which setStretch
 * changes, and every section offset is scaled by their difference. m_sectionOwnsProgress decides
 * whether setProgress from the reader or the section's own ticks move the progress shade.
 * m_compare chains the recording's playback after a section ends, and closing only hides the
 * window.
 */
#include "speaking/frmFenDuanLangDu.h"

#include "audio/RecorderControls.h"
#include "audio/modBass.h"
#include "audio/modBassRec.h"
#include "speaking/SectionPlayer.h"
#include "content/SettingsKeys.h"
#include "ui/CheckOption.h"
#include "ui/Fonts.h"
#include "ui/PlatformServices.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"
#include "ui/Twips.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>

#include <cmath>

using korvana::PushButton;
using korvana::speaking::SectionBar;
namespace twips = korvana::twips;

namespace korvana::speaking {

// The bar (imgFenDuan): the stretch's waveform in its upper half and the last recording's
// under it, on the same time scale; reports where a mouse button was released, in twips
// from its left.
class BarWidget : public QWidget
{
public:
    using Handler = std::function<void(Qt::MouseButton, double xTwips)>;
    BarWidget(QWidget *parent, Handler handler) : QWidget(parent), m_handler(std::move(handler)) {}

    void setStretchWave(const Envelope &e)
    {
        stretchWave = e;
        update();
    }
    void setRecordingWave(const Envelope &e)
    {
        recordingWave = e;
        update();
    }

    Envelope stretchWave;    // peaks of the stretch, one column a pixel
    Envelope recordingWave;  // peaks of the recording, same scale

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only a release inside the bar counts, so a drag that ends outside it does nothing.
        // Pixels become twips measured from the bar's left edge, which is the scale SectionBar
        // expects.
        if (rect().contains(event->position().toPoint()))
            m_handler(event->button(), event->position().x() * twips::TwipsPerPixel);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xf4, 0xf4, 0xf4));
        // The integer half gives any odd pixel to the lower waveform: a height of 42 gives 21 and
        // 21, a height of 43 gives 21 and 22.
        const int half = height() / 2;
        drawEnvelope(p, stretchWave, QRect(0, 0, width(), half), QColor(0x2f, 0x6f, 0xb5));
        drawEnvelope(p, recordingWave, QRect(0, half, width(), height() - half), QColor(0x3a, 0x9a, 0x4a));
        p.setPen(QColor(0x90, 0x90, 0x90));
        p.drawLine(0, half, width(), half);
        // Shrinking by one pixel keeps the frame's right and bottom lines inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    Handler m_handler; // receives the released button and the place
};

} // namespace korvana::speaking

namespace {

// Bar, section and progress at design size, twips. The bar is tall enough for two waveforms;
// the progress is a light shade over it, so the waveforms stay visible.
constexpr double kBarLeft = 75, kBarTop = 1290, kBarWidth = 7290, kBarHeight = 630;
// The section frame starts 15 twips above the bar and is 30 twips taller, so the red border
// surrounds it. The progress shade is inset 7 twips from the left and 15 from the top.
constexpr double kFrameTop = 1275, kFrameHeight = 660;
constexpr double kProgressLeft = 82, kProgressTop = 1305, kProgressHeight = 600;
// A recording longer than this is not drawn: drawing copies it whole.
constexpr int kLargestDrawnRecording = 64 * 1024 * 1024;

const QString kNoRecording = QStringLiteral("你还没有录音，请先录音。");
const QString kFullReading = QStringLiteral("正在进行全文朗读，请先停止全文朗读");
const QString kCorrectionTip = QStringLiteral("我有更好的翻译，我要改一改。");

// The row of buttons under the bar, left to right, by objectName with its left edge in
// twips; all of one size at one height.
struct ButtonPlace
{
    const char *name; // objectName
    double left;      // twips from the window's left
};
// Button lefts are 1050 twips apart, so a width of 975 leaves 75 twips between neighbours.
constexpr std::array<ButtonPlace, 7> kButtonRow{{{"cmdMci_0", 60},
                                                 {"cmdMci_2", 1110},
                                                 {"cmdMci_3", 2160},
                                                 {"cmdMci_1", 3210},
                                                 {"cmdXiuZheng", 4260},
                                                 {"cmdAB", 5310},
                                                 {"cmdReal", 6360}}};
constexpr double kButtonTop = 2265, kButtonWidth = 975, kButtonHeight = 435;

PushButton *button(QWidget *parent, const QString &name, const QString &caption, const QString &tip)
{
    auto *b = new PushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    // A name missing from kButtonRow gets an empty QRect from value().
    b->setGeometry(frmFenDuanLangDu::buttonGeometry().value(name));
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    return l;
}

} // namespace

// With a parent the window is a Qt::Tool over it, otherwise a top-level window. The player, the
// recorder and the builder are parented to this window.
frmFenDuanLangDu::frmFenDuanLangDu(QWidget *parent)
    : QWidget(parent, parent ? Qt::Tool : Qt::Window),
      m_bar(kBarLeft, kBarWidth),
      m_player(new korvana::speaking::SectionPlayer(this)),
      m_recorder(new modBassRec::RecorderControls(this)),
      m_waves(new korvana::speaking::WaveformBuilder(this))
{
    setObjectName(QStringLiteral("frmFenDuanLangDu"));
    setWindowTitle(QStringLiteral(" 分段朗读"));
    setFixedSize(twips::sizeToPx(7455, 3135));

    // The heading leaves the top right corner to the pitch tick box.
    label(this, "lblTiShi", QStringLiteral("对当前朗读的句子（组），做更精细的分段朗读，并且可以录音跟读对比"),
          twips::rectToPx(60, 45, 5835, 270));
    // Slow speech without a low voice: the tick box switches the engine at once and is
    // stored, so that the reader's speed control keeps the pitch after a restart too.
    imgBaoChiYinDiao = new korvana::CheckOption(korvana::settings::shuye::baochiyindiao, this);
    imgBaoChiYinDiao->setObjectName(QStringLiteral("imgBaoChiYinDiao"));
    const QString keepPitch = QStringLiteral("变速不变调");
    const QString keepPitchTip = QStringLiteral("放慢或加快朗读时保持原来的音调");
    imgBaoChiYinDiao->setAccessibleName(keepPitch);
    imgBaoChiYinDiao->setToolTip(keepPitchTip);
    imgBaoChiYinDiao->setGeometry(twips::rectToPx(5955, 45, 240, 240));
    imgBaoChiYinDiao->load();
    QLabel *keepPitchLabel = label(this, "lblBaoChiYinDiao", keepPitch, twips::rectToPx(6255, 45, 1140, 270));
    keepPitchLabel->setToolTip(keepPitchTip);
    keepPitchLabel->setBuddy(imgBaoChiYinDiao);
    // Only a change of the tick box is passed to the engine here.
    connect(imgBaoChiYinDiao, &korvana::CheckOption::toggled, this, [](bool on) { modBass::SetKeepPitch(on); });

    txtJuZiYingWen = new QPlainTextEdit(this);
    txtJuZiYingWen->setObjectName(QStringLiteral("txtJuZiYingWen"));
    txtJuZiYingWen->setGeometry(twips::rectToPx(60, 330, 7335, 915));
    txtJuZiYingWen->setFont(korvana::fonts::programFont(korvana::fonts::ComicSansMS, 14.25));
    txtJuZiYingWen->setReadOnly(true);
    txtJuZiYingWen->setContextMenuPolicy(Qt::NoContextMenu);
    // Both the editor and its viewport are filtered: key presses reach the editor, while mouse
    // presses reach the viewport (see eventFilter).
    txtJuZiYingWen->installEventFilter(this);
    txtJuZiYingWen->viewport()->installEventFilter(this);

    // The bar hands each release to imgFenDuan_MouseUp with the place already in twips.
    imgFenDuan = new korvana::speaking::BarWidget(
        this, [this](Qt::MouseButton b, double x) { imgFenDuan_MouseUp(b, x); });
    imgFenDuan->setObjectName(QStringLiteral("imgFenDuan"));
    imgFenDuan->setToolTip(QStringLiteral("点左键确定起点，点右键确定终点"));
    imgFenDuan->setGeometry(twips::rectToPx(kBarLeft, kBarTop, kBarWidth, kBarHeight));
    picFenDuan = new QFrame(this);
    picFenDuan->setObjectName(QStringLiteral("picFenDuan"));
    picFenDuan->setStyleSheet(QStringLiteral("background-color: rgba(74, 144, 217, 70);"));
    // Both overlays lie above the bar and pass mouse events through, so clicks still reach the
    // bar.
    picFenDuan->setAttribute(Qt::WA_TransparentForMouseEvents);
    // picFenDuan must exist before setProgressTwips sizes it, and shpFenDuan before showSection
    // places it.
    setProgressTwips(1650);
    shpFenDuan = new QFrame(this);
    shpFenDuan->setObjectName(QStringLiteral("shpFenDuan"));
    shpFenDuan->setStyleSheet(QStringLiteral("border: 2px solid red; background: transparent;"));
    shpFenDuan->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The section starts over the whole bar, so the red frame surrounds it all.
    showSection();
    label(this, "lblTiShi", QStringLiteral("确定起始点：鼠标左键点击进度条"), twips::rectToPx(75, 1965, 3600, 270));
    label(this, "lblTiShi", QStringLiteral("确定终止点：鼠标右键点击进度条"), twips::rectToPx(3765, 1965, 3600, 270));

    // Left to right (see kButtonRow): 录音, 播放, 对比, 停止 (indexed 0, 2, 3, 1), 修正, 朗读, 关闭.
    cmdMci[0] = button(this, QStringLiteral("cmdMci_0"), QStringLiteral("录音&F"),
                       QStringLiteral("开始录音；如果录音失败，请借助系统自带的录音机检查您的麦克风。"));
    cmdMci[2] = button(this, QStringLiteral("cmdMci_2"), QStringLiteral("播放&P"),
                       QStringLiteral("播放刚才录制的声音。"));
    cmdMci[3] = button(this, QStringLiteral("cmdMci_3"), QStringLiteral("对比&M"),
                       QStringLiteral("先播放原音，再播放录音。"));
    cmdMci[1] = button(this, QStringLiteral("cmdMci_1"), QStringLiteral("停止&S"),
                       QStringLiteral("停止录音或是停止播放录音。"));
    cmdXiuZheng = button(this, QStringLiteral("cmdXiuZheng"), QStringLiteral("修正"), kCorrectionTip);
    cmdAB = button(this, QStringLiteral("cmdAB"), QStringLiteral("朗读"), QStringLiteral("朗读红色区段"));
    cmdReal = button(this, QStringLiteral("cmdReal"), QStringLiteral("关闭"), QString());
    for (int i = 0; i < 4; ++i)
        connect(cmdMci[static_cast<std::size_t>(i)], &QPushButton::clicked, this, [this, i] { cmdMci_Click(i); });
    connect(cmdXiuZheng, &QPushButton::clicked, this, &frmFenDuanLangDu::cmdXiuZheng_Click);
    connect(cmdAB, &QPushButton::clicked, this, &frmFenDuanLangDu::cmdAB_Click);
    connect(cmdReal, &QPushButton::clicked, this, &frmFenDuanLangDu::cmdReal_Click);

    picState = new QWidget(this);
    picState->setObjectName(QStringLiteral("picState"));
    picState->setGeometry(twips::rectToPx(0, 2760, 7455, 375));
    imgPrompt = label(picState, "imgPrompt", QString(), twips::rectToPx(60, 52, 270, 270));
    imgPrompt->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(twips::toPx(270)));
    lblPrompt = label(picState, "lblPrompt", QString(), twips::rectToPx(375, 60, 3900, 255));
    lblLuYinSheBei = label(picState, "lblLuYinSheBei", QStringLiteral("未曾录音"), twips::rectToPx(4350, 60, 3045, 255));
    // The prompt line exists only from here on, so XianShiTiShi cannot be called before this
    // point.
    XianShiTiShi(QStringLiteral("准备"), 0);

    // Progress is measured from the stretch's start: for a stretch of 2..12 s, a position of 7 s
    // gives 5/10 of 7290 = 3645 twips. A position at or before DuanQiDian, or an empty stretch,
    // gives -1 and leaves the shade as it is.
    connect(m_player, &korvana::speaking::SectionPlayer::position, this, [this](float pos) {
        const modBass::EngineState &s = modBass::state();
        const double width = m_bar.progressWidth(static_cast<double>(pos - s.DuanQiDian),
                                                 static_cast<double>(s.DuanZhongDian - s.DuanQiDian));
        if (width >= 0)
            setProgressTwips(width);
    });
    connect(m_player, &korvana::speaking::SectionPlayer::ended, this, &frmFenDuanLangDu::sectionEnded);
    connect(m_recorder, &modBassRec::RecorderControls::prompt, this, [this](const QString &t) { XianShiTiShi(t, 0); });
    connect(m_recorder, &modBassRec::RecorderControls::deviceLabelChanged, lblLuYinSheBei, &QLabel::setText);
    connect(m_waves, &korvana::speaking::WaveformBuilder::ready, this,
            [this](const korvana::speaking::Envelope &e) { imgFenDuan->setStretchWave(e); });

    // A fresh recorder: no buffer, recorded length 0.
    modBassRec::Reset();
}

frmFenDuanLangDu::~frmFenDuanLangDu() = default;

// Rebuilt from kButtonRow on every call; button() uses it to place each button by objectName.
QHash<QString, QRect> frmFenDuanLangDu::buttonGeometry()
{
    QHash<QString, QRect> at;
    for (const ButtonPlace &place : kButtonRow)
        at.insert(QString::fromLatin1(place.name), twips::rectToPx(place.left, kButtonTop, kButtonWidth, kButtonHeight));
    return at;
}

// The engine gets the stretch first, because refreshWaveforms reads it back from modBass::state().
// The title shows the length to three places: 2.5..7.25 s gives 共4.750秒.
void frmFenDuanLangDu::setStretch(float start, float end, const QString &english, const QString &chinese)
{
    modBass::SetStretch(start, end);
    setWindowTitle(QStringLiteral(" 分段朗读 - 共") + QString::number(static_cast<double>(end - start), 'f', 3)
                   + QStringLiteral("秒"));
    setTexts(english, chinese);
    refreshWaveforms();
}

void frmFenDuanLangDu::clearStretch()
{
    // A zero-length stretch makes every offset and progress computed from it 0 or -1.
    modBass::SetStretch(0, 0);
    setTexts(QString(), QString());
    refreshWaveforms();
}

// The reader hands over a stretch at every click: a hidden window draws it when it shows.
void frmFenDuanLangDu::refreshWaveforms()
{
    // The old waveform is cleared at once, so it is never shown against a new stretch while the
    // new one is built.
    imgFenDuan->setStretchWave({});
    m_wavesStale = !isVisible();
    if (m_wavesStale)
        return;
    const modBass::EngineState &s = modBass::state();
    m_waves->request(s.YinPinShuJu, static_cast<double>(s.DuanQiDian), static_cast<double>(s.DuanZhongDian),
                     imgFenDuan->width());
    refreshRecordingWaveform();
}

void frmFenDuanLangDu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_wavesStale)
        refreshWaveforms();
}

const korvana::speaking::Envelope &frmFenDuanLangDu::stretchWaveform() const
{
    return imgFenDuan->stretchWave;
}

const korvana::speaking::Envelope &frmFenDuanLangDu::recordingWaveform() const
{
    return imgFenDuan->recordingWave;
}

void frmFenDuanLangDu::refreshRecordingWaveform()
{
    const modBass::EngineState &s = modBass::state();
    const std::int32_t length = modBassRec::RecordedLength();
    // An unfinished recording, one shorter than kMinimumPlayable, or one larger than
    // kLargestDrawnRecording shows no waveform. Otherwise the recording is spread over the
    // stretch's length, so both waveforms share one time scale.
    if (modBassRec::HasUnfinishedRecording() || length < modBassRec::kMinimumPlayable
        || length > kLargestDrawnRecording) {
        imgFenDuan->setRecordingWave({});
        return;
    }
    imgFenDuan->setRecordingWave(korvana::speaking::recordingEnvelope(
        modBassRec::Image(), static_cast<double>(s.DuanZhongDian - s.DuanQiDian), imgFenDuan->width()));
}

void frmFenDuanLangDu::setTexts(const QString &english, const QString &chinese)
{
    txtJuZiYingWen->setPlainText(english);
    txtJuZiYingWen->setToolTip(chinese);
}

void frmFenDuanLangDu::setProgress(double fraction)
{
    // While a section is being read its own ticks drive the shade, and the reader's progress is
    // ignored. Otherwise a fraction of 0.5 gives 3645 twips.
    if (!m_sectionOwnsProgress)
        setProgressTwips(fraction * m_bar.barWidth());
}

void frmFenDuanLangDu::stretchEnded()
{
    setProgress(1.0);
}

void frmFenDuanLangDu::unitAudioTakenOver()
{
    // Clearing m_compare keeps the recording from playing later. release stops the section's timer
    // without emitting ended, and the progress goes back to the reader.
    m_compare = false;
    m_player->release();
    m_sectionOwnsProgress = false;
}

void frmFenDuanLangDu::setFullReadingCheck(std::function<bool()> fullReadingRuns)
{
    m_fullReadingRuns = std::move(fullReadingRuns);
}

void frmFenDuanLangDu::setBackground(const QPixmap &picture)
{
    m_background = picture;
    update();
}

void frmFenDuanLangDu::XianShiTiShi(const QString &text, int icon)
{
    lblPrompt->setText(text);
    lblPrompt->setToolTip(QString());
    // The full text appears as a tooltip only when it is wider than the label.
    if (lblPrompt->fontMetrics().horizontalAdvance(text) > lblPrompt->width())
        lblPrompt->setToolTip(text);
    // repaint draws the prompt at once instead of waiting for the event loop.
    lblPrompt->repaint();
    Q_UNUSED(icon); // one icon only: this window always shows icon 0
    // Raised so the icon stays above the other widgets on picState.
    imgPrompt->raise();
    imgPrompt->repaint();
}

void frmFenDuanLangDu::showSection()
{
    // sectionLeft can be used directly as a window coordinate, because SectionBar starts it at
    // kBarLeft, the bar's own left edge in the window.
    shpFenDuan->setGeometry(twips::rectToPx(m_bar.sectionLeft(), kFrameTop, m_bar.sectionWidth(), kFrameHeight));
    // A section of width 0 hides the frame.
    shpFenDuan->setVisible(m_bar.sectionWidth() > 0);
}

void frmFenDuanLangDu::setProgressTwips(double width)
{
    // A negative width is drawn as 0.
    picFenDuan->setGeometry(twips::rectToPx(kProgressLeft, kProgressTop, std::max(0.0, width), kProgressHeight));
}

bool frmFenDuanLangDu::guardFullReading()
{
    // Without a check set, every action is allowed.
    if (m_fullReadingRuns && m_fullReadingRuns()) {
        XianShiTiShi(kFullReading, 0);
        return false;
    }
    return true;
}

void frmFenDuanLangDu::cmdMci_Click(int index)
{
    if (!guardFullReading())
        return;
    // A recorder button ends a section being read, comparison included, so a recording just
    // begun is not cut short by the comparison's playback.
    if (index != 1) {
        m_compare = false;
        m_player->stop();
        modBass::StopUnit();
    }
    switch (index) {
    case 0:
        m_recorder->record();
        break;
    case 1:
        m_recorder->stop();
        break;
    case 2:
        m_recorder->play();
        break;
    case 3:
        // Comparison reads the section first; because m_compare is set, sectionEnded then plays
        // the recording.
        if (modBassRec::RecordedLength() >= modBassRec::kMinimumPlayable) {
            m_compare = true;
            cmdAB_Click();
        } else {
            XianShiTiShi(kNoRecording, 0);
        }
        break;
    default:
        break;
    }
    // Any of the buttons may have started, finished or replaced a recording, so the lower waveform
    // is rebuilt each time.
    refreshRecordingWaveform();
}

void frmFenDuanLangDu::cmdAB_Click()
{
    // Stop first (with its guard, which only prompts here: the section is read all the same).
    if (guardFullReading()) {
        m_recorder->stop();
        refreshRecordingWaveform();
    }
    const modBass::EngineState &s = modBass::state();
    // Offsets are fractions of the stretch. For a stretch of 2..12 s and a section over the middle
    // half of the bar (left 1897.5, width 3645), the section is read from 2 + 2.5 = 4.5 s to 2 +
    // 7.5 = 9.5 s.
    const double length = static_cast<double>(s.DuanZhongDian - s.DuanQiDian);
    // Set before play, so the reader's setProgress cannot move the shade while the section's ticks
    // do.
    m_sectionOwnsProgress = true;
    m_player->play(s.DuanQiDian + static_cast<float>(m_bar.startOffset(length)),
                   s.DuanQiDian + static_cast<float>(m_bar.endOffset(length)));
}

void frmFenDuanLangDu::sectionEnded()
{
    // The shade is snapped to the section's end: progressToSectionEnd(82) is sectionLeft +
    // sectionWidth − 82, so a section over the whole bar gives 7365 − 82 = 7283 twips.
    setProgressTwips(m_bar.progressToSectionEnd(kProgressLeft));
    if (m_compare) {
        // Cleared before the playback, so one comparison plays the recording only once.
        m_compare = false;
        m_recorder->play();
    }
}

void frmFenDuanLangDu::imgFenDuan_MouseUp(Qt::MouseButton button, double xTwips)
{
    // A left click moves the section's start and a right click its end. A middle click seeks the
    // unit stream without starting a section.
    switch (button) {
    case Qt::LeftButton:
        m_bar.leftClick(xTwips);
        showSection();
        break;
    case Qt::RightButton:
        m_bar.rightClick(xTwips);
        showSection();
        break;
    case Qt::MiddleButton: {
        const modBass::EngineState &s = modBass::state();
        // Seek example: for a stretch of 2..12 s, x = 3645 gives 2 + 5 = 7 s.
        modBass::SeekUnit(s.DuanQiDian
                          + static_cast<float>(m_bar.seekOffset(xTwips, static_cast<double>(s.DuanZhongDian - s.DuanQiDian))));
        break;
    }
    default:
        break;
    }
}

void frmFenDuanLangDu::cmdXiuZheng_Click()
{
    // The point is one pixel below the window's bottom-left corner, outside its frame.
    emit correctionRequested(frameGeometry().bottomLeft() + QPoint(0, 1), kCorrectionTip);
}

void frmFenDuanLangDu::cmdReal_Click()
{
    close();
}

// Closing hides the window and stops: a recording is finished (and kept), the recording's
// playback and a section being read end.
void frmFenDuanLangDu::closeEvent(QCloseEvent *event)
{
    // The close is ignored, so the window object and its recording stay; it is hidden instead.
    event->ignore();
    hide();
    m_compare = false;
    m_player->stop();
    m_recorder->stop();
    // Stopping may have finished a recording, so its waveform is rebuilt for the next show.
    refreshRecordingWaveform();
}

bool frmFenDuanLangDu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtJuZiYingWen || watched == txtJuZiYingWen->viewport()) {
        if (event->type() == QEvent::KeyPress) {
            korvana::ui::showPlatformNotice(this, {QStringLiteral("提醒"), QStringLiteral("禁止修改"),
                                                   korvana::ui::NoticeIcon::Information});
            // Returning true swallows the key, so the editor never sees it.
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            korvana::ui::showPlatformNotice(this, {QStringLiteral("提醒"), QStringLiteral("禁用鼠标右键"),
                                                   korvana::ui::NoticeIcon::Information});
            // A right press is swallowed as well, which is why the context menu is also switched
            // off.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmFenDuanLangDu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a background picture, the window's palette colour fills the window; otherwise the
    // picture is tiled over the window's size.
    if (m_background.isNull())
        painter.fillRect(rect(), palette().window());
    else
        korvana::TilePicture(painter, m_background, size());
}
