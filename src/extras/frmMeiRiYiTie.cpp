/*
 * Builds and runs the daily tip window. The constructor lays out the heading, the scrolled tip and
 * the bottom row. Form_Load then reads the minimise option and the tip file and shows the window
 * topmost in the screen's corner. LoadTips makes a TipBook from the file's bytes and a TipSequence
 * starting at the stored setting dangqian, then steps once; ShowTip writes each new position back
 * to that setting. The heading and the tip are each drawn twice, with a grey shadow label offset
 * under the front label, and an event filter keeps each pair placed when its area resizes.
 */
#include "extras/frmMeiRiYiTie.h"

#include "content/ProgramEnv.h"
#include "content/SettingsKeys.h"
#include "ui/CheckOption.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"
#include "ui/mdlTopWindows.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

using korvana::CheckOption;
using korvana::PushButton;
namespace settings = korvana::settings;

namespace {

// The default interval of tmrZuiXiaoHua; setAutoCloseDelay can replace it after construction.
constexpr int kAutoCloseMs = 15000; // tmrZuiXiaoHua
// With 1, a shadow lies one pixel right of and below its front label, and each holding area is one
// pixel larger than its labels in both directions so the shadow's edge is not cut off.
constexpr int kShadowOffset = 1;    // how far the shadow copies lie below and right

// Creates the shadow first and the front label second, so the front one is above it among
// siblings. Plain text format keeps tip text from being read as markup. Only the front label is
// returned, and the caller sets font and text on both.
QLabel *shadowPair(QWidget *parent, const QString &name, const QColor &front, const QColor &shadow, QLabel **back)
{
    *back = new QLabel(parent);
    (*back)->setObjectName(name + QStringLiteral("Bak"));
    (*back)->setTextFormat(Qt::PlainText);
    QPalette bp = (*back)->palette();
    bp.setColor(QPalette::WindowText, shadow);
    (*back)->setPalette(bp);
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    QPalette fp = label->palette();
    fp.setColor(QPalette::WindowText, front);
    label->setPalette(fp);
    return label;
}

} // namespace

frmMeiRiYiTie::frmMeiRiYiTie(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMeiRiYiTie"));
    setWindowTitle(QStringLiteral("每日一贴"));
    // The tip window never keeps the program alive once the reader has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    tmrZuiXiaoHua.setObjectName(QStringLiteral("tmrZuiXiaoHua"));
    tmrZuiXiaoHua.setSingleShot(true);
    tmrZuiXiaoHua.setInterval(kAutoCloseMs);
    // Expiry takes the same path as the 关闭 button: the timer stops and the window closes.
    connect(&tmrZuiXiaoHua, &QTimer::timeout, this, &frmMeiRiYiTie::cmdFanHui_Click);
    buildControls();
    resize(420, 240);
}

void frmMeiRiYiTie::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 8, 10, 8);
    outer->setSpacing(6);

    auto *top = new QHBoxLayout;
    imgTuBiao = new QLabel(this);
    imgTuBiao->setObjectName(QStringLiteral("imgTuBiao"));
    imgTuBiao->setFixedSize(40, 40);
    imgTuBiao->setScaledContents(true);
    top->addWidget(imgTuBiao, 0, Qt::AlignTop);

    m_headingArea = new QWidget(this);
    // The white front label sits over a grey shadow; the event filter places both, because they
    // are not in a layout.
    lblNiZhiDao = shadowPair(m_headingArea, QStringLiteral("lblNiZhiDao"), Qt::white, QColor(110, 110, 110),
                             &lblNiZhiDaoBak);
    QFont heading = lblNiZhiDao->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.5);
    heading.setBold(true);
    for (QLabel *l : {lblNiZhiDao, lblNiZhiDaoBak}) {
        l->setFont(heading);
        l->setText(QStringLiteral("您知道吗..."));
    }
    // The front label's preferred height plus the offset leaves room for the shadow's lower edge.
    m_headingArea->setMinimumHeight(lblNiZhiDao->sizeHint().height() + kShadowOffset);
    m_headingArea->installEventFilter(this);
    top->addWidget(m_headingArea, 1);
    outer->addLayout(top);

    m_tipScroll = new QScrollArea(this);
    m_tipScroll->setFrameShape(QFrame::NoFrame);
    m_tipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area does not size m_tipArea itself. layoutTipText sets its height from the
    // wrapped text, so the vertical scroll bar appears only for tips taller than the viewport.
    m_tipScroll->setWidgetResizable(false);
    m_tipArea = new QWidget;
    lblTipText = shadowPair(m_tipArea, QStringLiteral("lblTipText"), QColor(20, 40, 90), QColor(190, 190, 190),
                            &lblTipTextBak);
    for (QLabel *l : {lblTipText, lblTipTextBak}) {
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    m_tipScroll->setWidget(m_tipArea);
    // The scroll area paints its surface; the window's tiled background shows through instead.
    m_tipScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_tipScroll->viewport()->setAutoFillBackground(false);
    m_tipArea->setAutoFillBackground(false);
    // Every viewport resize re-wraps the tip to the new width through eventFilter.
    m_tipScroll->viewport()->installEventFilter(this);
    outer->addWidget(m_tipScroll, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    // The box is bound to the zuixiaohua setting; its stored state is read in Form_Load.
    imgZuiXiaoHua = new CheckOption(settings::meiriyitie::zuixiaohua, this);
    imgZuiXiaoHua->setObjectName(QStringLiteral("imgZuiXiaoHua"));
    const QString tip = QStringLiteral("如果启动后15秒内没有操作，则自动关闭每日一贴");
    imgZuiXiaoHua->setToolTip(tip);
    imgZuiXiaoHua->setAccessibleName(QStringLiteral("启动后最小化"));
    auto *label = new QLabel(QStringLiteral("启动后最小化"), this);
    label->setToolTip(tip);
    label->setBuddy(imgZuiXiaoHua);
    bottom->addWidget(imgZuiXiaoHua);
    bottom->addWidget(label);
    bottom->addStretch(1);
    cmdShangYiTiao = new PushButton(QStringLiteral("上一条"), this);
    cmdShangYiTiao->setObjectName(QStringLiteral("cmdShangYiTiao"));
    cmdXiaYiTiao = new PushButton(QStringLiteral("下一条"), this);
    cmdXiaYiTiao->setObjectName(QStringLiteral("cmdXiaYiTiao"));
    cmdFanHui = new PushButton(QStringLiteral("关闭"), this);
    cmdFanHui->setObjectName(QStringLiteral("cmdFanHui"));
    for (PushButton *b : {cmdShangYiTiao, cmdXiaYiTiao, cmdFanHui})
        bottom->addWidget(b);
    outer->addLayout(bottom);

    connect(cmdShangYiTiao, &QPushButton::clicked, this, &frmMeiRiYiTie::cmdShangYiTiao_Click);
    connect(cmdXiaYiTiao, &QPushButton::clicked, this, &frmMeiRiYiTie::cmdXiaYiTiao_Click);
    connect(cmdFanHui, &QPushButton::clicked, this, &frmMeiRiYiTie::cmdFanHui_Click);
}

bool frmMeiRiYiTie::Form_Load(const QPixmap &background)
{
    m_background = background;
    imgTuBiao->setPixmap(QApplication::windowIcon().pixmap(QSize(40, 40), devicePixelRatioF()));
    imgZuiXiaoHua->load();
    // The option is read before the tips, so a failed load closes the window without ever showing
    // it.
    const bool minimised = imgZuiXiaoHua->isOn();
    if (!LoadTips(korvana::programPath(QStringLiteral("korvana.tip")))) {
        cmdFanHui_Click();
        return false;
    }
    // The flag is set before the first show; changing window flags on a visible widget would hide
    // it again.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    move(0, 0);
    if (minimised) {
        showMinimized();
        // Only a minimised start arms the auto-close timer.
        tmrZuiXiaoHua.start();
    } else {
        show();
    }
    mdlTopWindows::SetTopWindow(this);
    return true;
}

bool frmMeiRiYiTie::LoadTips(const QString &path)
{
    // A missing path, a directory or an unopenable file returns false and leaves m_book and
    // m_sequence as they were.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_book = korvana::tips::TipBook(file.readAll());
    // Starts at the stored position, and the step that follows shows the next tip, which ShowTip
    // then stores as the new position.
    m_sequence.emplace(m_book.count(), settings::read(settings::meiriyitie::dangqian));
    cmdXiaYiTiao_Click();
    return true;
}

void frmMeiRiYiTie::ShowTip()
{
    // Before LoadTips, or with an empty book, nothing is shown and the setting is not written.
    if (!m_sequence || m_book.count() == 0)
        return;
    const QString text = m_book.tip(m_sequence->current());
    lblTipText->setText(text);
    lblTipTextBak->setText(text);
    // The new size is set before scrolling to the top, so the scroll range matches the new text.
    layoutTipText();
    m_tipScroll->verticalScrollBar()->setValue(0);
    settings::write(settings::meiriyitie::dangqian, static_cast<int>(m_sequence->current()));
}

void frmMeiRiYiTie::cmdXiaYiTiao_Click()
{
    if (!m_sequence)
        return;
    m_sequence->next();
    ShowTip();
}

void frmMeiRiYiTie::cmdShangYiTiao_Click()
{
    if (!m_sequence)
        return;
    m_sequence->previous();
    ShowTip();
}

void frmMeiRiYiTie::cmdFanHui_Click()
{
    tmrZuiXiaoHua.stop();
    close();
}

qsizetype frmMeiRiYiTie::currentTip() const
{
    return m_sequence && m_book.count() > 0 ? m_sequence->current() : 0;
}

void frmMeiRiYiTie::layoutTipText()
{
    // For example, a 300-pixel viewport gives labels 299 wide in a 300-wide area. A 20-pixel
    // viewport still gives 50, and the area then overhangs, clipped because the horizontal bar is
    // off. The height is at least 1.
    const int width = std::max(50, m_tipScroll->viewport()->width() - kShadowOffset);
    const int height = std::max(lblTipText->heightForWidth(width), 1);
    m_tipArea->resize(width + kShadowOffset, height + kShadowOffset);
    lblTipTextBak->setGeometry(kShadowOffset, kShadowOffset, width, height);
    lblTipText->setGeometry(0, 0, width, height);
    lblTipText->raise();
}

void frmMeiRiYiTie::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_background.isNull())
        p.fillRect(rect(), QColor(0xEE, 0xF6, 0xFB));
    else
        korvana::TilePicture(p, m_background, size());
}

void frmMeiRiYiTie::changeEvent(QEvent *event)
{
    // Restoring a minimised start to its normal size keeps the window: the timer stops.
    if (event->type() == QEvent::WindowStateChange) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        const Qt::WindowStates now = windowState();
        // Only a change from minimised to normal stops the timer. Restoring straight to maximised
        // leaves it running.
        if ((change->oldState() & Qt::WindowMinimized) && !(now & (Qt::WindowMinimized | Qt::WindowMaximized)))
            tmrZuiXiaoHua.stop();
    }
    QWidget::changeEvent(event);
}

bool frmMeiRiYiTie::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_headingArea) {
            // The labels are the area's size less the offset, the front one at the origin and the
            // shadow shifted by the offset.
            const QSize s = m_headingArea->size() - QSize(kShadowOffset, kShadowOffset);
            lblNiZhiDaoBak->setGeometry(kShadowOffset, kShadowOffset, s.width(), s.height());
            lblNiZhiDao->setGeometry(0, 0, s.width(), s.height());
            lblNiZhiDao->raise();
        } else if (watched == m_tipScroll->viewport()) {
            layoutTipText();
        }
    }
    return QWidget::eventFilter(watched, event);
}
