/*
 * Builds and runs the options panel inside the reader: check options for the bubble and reading
 * behaviour, three numeric boxes with arrow buttons, a launcher button and a close button. Keyed
 * options load in loadSettings; the two bubble positions are kept exclusive by a PositionPair, and
 * the numeric boxes commit on Return, on losing focus or on an arrow click, writing the held
 * value. Each change ends in publish, which emits optionsChanged with a full ReaderOptions.
 * Form_Load reparents, loads and places the panel before it is shown, and closing only hides it.
 */
#include "settings/frmPeiZhi.h"

#include "content/ProgramEnv.h"
#include "content/SettingsKeys.h"
#include "reader/ReaderState.h"
#include "reader/mdlDialog.h"
#include "settings/DesktopLauncher.h"
#include "ui/CheckOption.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"
#include "ui/mdlMegBox.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStandardPaths>
#include <QVBoxLayout>

using korvana::CheckOption;
using korvana::PushButton;
namespace settings = korvana::settings;
namespace panel = korvana::settingspanel;

namespace {

// Desktop writes are tried up to this many times; when all fail, no message is shown.
constexpr int kLauncherAttempts = 10; // tries before the launcher is given up silently

QLabel *textLabel(const QString &text, QWidget *parent)
{
    // Plain text, so labels show their text literally and never as rich text.
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A row of controls laid out left to right.
QWidget *newRow(QWidget *parent, QLayout *into)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    into->addWidget(row);
    return row;
}

void finishRow(QWidget *row)
{
    // Expects a row made by newRow, whose layout is a QHBoxLayout; the stretch keeps the row's
    // controls packed to the left.
    static_cast<QHBoxLayout *>(row->layout())->addStretch(1);
}

} // namespace

frmPeiZhi::frmPeiZhi(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPeiZhi"));
    setWindowTitle(QStringLiteral(" 选项设置"));
    // The folders are looked up at each launcher click; setLauncherFolders can replace both
    // sources.
    m_desktopFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); };
    m_applicationsFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation); };
    buildControls();
    // The order matches the arrows array below (font size, pause, longest), so index i pairs each
    // box with its own arrows.
    m_numeric = {NumericBox{txtZiHao, panel::kFontSize}, NumericBox{txtTingDun, panel::kPause},
                 NumericBox{txtZuiChang, panel::kLongest}};
    for (size_t i = 0; i < m_numeric.size(); ++i) {
        const NumericBox numeric = m_numeric[i];
        // The filter sees the box's FocusOut and commits it, so leaving a box also holds and
        // writes its value.
        numeric.box->installEventFilter(this);
        // The pair built above is captured by value for the Return handler.
        connect(numeric.box, &QLineEdit::returnPressed, this, [this, numeric] { commitBox(numeric); });
    }
    const std::array<std::array<PushButton *, 2> *, 3> arrows = {&cmdZiHao, &cmdTingDun, &cmdZuiChang};
    for (size_t i = 0; i < arrows.size(); ++i) {
        const NumericBox numeric = m_numeric[i];
        connect((*arrows[i])[0], &QPushButton::clicked, this, [this, numeric] { arrowClicked(numeric, -1); });
        connect((*arrows[i])[1], &QPushButton::clicked, this, [this, numeric] { arrowClicked(numeric, +1); });
    }
    // While the pupil types a size within the range, the bubble follows at once.
    connect(txtZiHao, &QLineEdit::textChanged, this, [](const QString &text) {
        // Partial text such as "1" on the way to "18" leaves the bubble size as it was; the box
        // itself is held only on commit.
        if (const auto size = panel::fontSizeWhileTyping(text))
            mdlDialog::SetBubbleFontSize(*size);
    });
    adjustSize();
}

void frmPeiZhi::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 8);
    outer->setSpacing(6);

    // Caption strip with the close box.
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("captionStrip"));
    strip->setAutoFillBackground(true);
    QPalette stripPalette = strip->palette();
    stripPalette.setColor(QPalette::Window, QColor(30, 79, 145));
    stripPalette.setColor(QPalette::WindowText, Qt::white);
    strip->setPalette(stripPalette);
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 2, 4, 2);
    // The caption copies windowTitle, so the title must be set before buildControls, as the
    // constructor does.
    auto *caption = textLabel(windowTitle(), strip);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    stripLayout->addWidget(caption);
    stripLayout->addStretch(1);
    picWindowState = textLabel(QStringLiteral("×"), strip);
    picWindowState->setObjectName(QStringLiteral("picWindowState"));
    picWindowState->setToolTip(QStringLiteral("关闭"));
    picWindowState->setAccessibleName(QStringLiteral("关闭"));
    picWindowState->setFont(bold);
    picWindowState->setCursor(Qt::PointingHandCursor);
    // A release on the × is handled in eventFilter, which hides the panel.
    picWindowState->installEventFilter(this);
    stripLayout->addWidget(picWindowState);
    outer->addWidget(strip);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 2, 12, 0);
    body->setSpacing(5);
    outer->addLayout(body);

    QWidget *row = newRow(this, body);
    imgTiShi = addOption(&settings::shuye::xianshitishi, QStringLiteral("显示提示"), row);
    imgTiShi->setObjectName(QStringLiteral("imgTiShi"));
    finishRow(row);

    // The four bubble options inside their frame.
    shpTiShi = new QFrame(this);
    shpTiShi->setObjectName(QStringLiteral("shpTiShi"));
    shpTiShi->setFrameShape(QFrame::Box);
    auto *grid = new QGridLayout(shpTiShi);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    // Each grid cell is a widget with its own row layout, so addOption and finishRow can treat it
    // like a row.
    const auto cell = [this, grid](int r, int c) {
        auto *w = new QWidget(shpTiShi);
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(4);
        grid->addWidget(w, r, c);
        return w;
    };
    imgYingWen = addOption(&settings::shuye::yingwentishi, QStringLiteral("显示英文原文"), cell(0, 0), &m_bubbleLabels);
    imgYingWen->setObjectName(QStringLiteral("imgYingWen"));
    imgYingWen->setToolTip(QStringLiteral("整句自动换行。"));
    // The label added last is the 显示英文原文 one, so it gets the same tip as its option.
    m_bubbleLabels.back()->setToolTip(imgYingWen->toolTip());
    imgZhongWen = addOption(&settings::shuye::zhongwentishi, QStringLiteral("显示中文翻译"), cell(0, 1), &m_bubbleLabels);
    imgZhongWen->setObjectName(QStringLiteral("imgZhongWen"));
    imgZhongWenWeiZhi = addOption(&settings::shuye::zhongwentishiweizhi, QStringLiteral("在窗口顶端显示提示"),
                                  cell(1, 0), &m_bubbleLabels);
    imgZhongWenWeiZhi->setObjectName(QStringLiteral("imgZhongWenWeiZhi"));
    // Has no settings key: it always shows the opposite of imgZhongWenWeiZhi, whose key alone
    // stores the position.
    imgZhongWenWeiZhiSuiJuZi = addOption(nullptr, QStringLiteral("或跟随句子显示提示"), cell(1, 1), &m_bubbleLabels);
    imgZhongWenWeiZhiSuiJuZi->setObjectName(QStringLiteral("imgZhongWenWeiZhiSuiJuZi"));
    // These are the four cell widgets made by cell above; each gets the trailing stretch.
    for (QLayoutItem *item : {grid->itemAtPosition(0, 0), grid->itemAtPosition(0, 1), grid->itemAtPosition(1, 0),
                              grid->itemAtPosition(1, 1)})
        finishRow(item->widget());
    auto *frameRow = new QHBoxLayout;
    frameRow->setContentsMargins(16, 0, 0, 0);
    frameRow->addWidget(shpTiShi);
    frameRow->addStretch(1);
    body->addLayout(frameRow);

    // The pair acts as radio buttons: the owner decides what a click does.
    imgZhongWenWeiZhi->setClickMode(CheckOption::ClickMode::Notify);
    imgZhongWenWeiZhiSuiJuZi->setClickMode(CheckOption::ClickMode::Notify);
    // choosePosition sets both ticks itself, so the pair never shows two ticks or none.
    connect(imgZhongWenWeiZhi, &CheckOption::clicked, this, [this] { choosePosition(true); });
    connect(imgZhongWenWeiZhiSuiJuZi, &CheckOption::clicked, this, [this] { choosePosition(false); });

    row = newRow(this, body);
    txtZiHao = addNumericBox(QStringLiteral("txtZiHao"), cmdZiHao, QStringLiteral("用"),
                             QStringLiteral("号字体显示提示信息（16 ～ 30）"), row);

    row = newRow(this, body);
    imgYiDaoLangDu = addOption(&settings::shuye::yidaolangdu, QStringLiteral("鼠标移动到项目上就朗读（不需要点鼠标）"), row);
    imgYiDaoLangDu->setObjectName(QStringLiteral("imgYiDaoLangDu"));
    finishRow(row);

    row = newRow(this, body);
    imgTuChuXianShi = addOption(&settings::shuye::tuchuxianshi, QStringLiteral("点读时，突出显示朗读内容"), row);
    imgTuChuXianShi->setObjectName(QStringLiteral("imgTuChuXianShi"));
    finishRow(row);

    row = newRow(this, body);
    imgQuanDu = addOption(&settings::shuye::quanduofanfu, QStringLiteral("全读完成后，自动再次全读"), row);
    imgQuanDu->setObjectName(QStringLiteral("imgQuanDu"));
    auto *repeatNote = textLabel(QStringLiteral("*可以反复听全文朗读*"), row);
    repeatNote->setStyleSheet(QStringLiteral("color: #1e4f91;"));
    row->layout()->addWidget(repeatNote);
    finishRow(row);

    row = newRow(this, body);
    txtTingDun = addNumericBox(QStringLiteral("txtTingDun"), cmdTingDun, QStringLiteral("全读时，每读完一个朗读项目，停顿"),
                               QStringLiteral("秒（0 ～ 20）"), row);
    auto *pauseNote = textLabel(QStringLiteral("*可以利用这个停顿一句一句跟着电脑读完全文*"), this);
    pauseNote->setStyleSheet(QStringLiteral("color: #1e4f91;"));
    pauseNote->setContentsMargins(24, 0, 0, 0);
    body->addWidget(pauseNote);

    row = newRow(this, body);
    txtZuiChang = addNumericBox(QStringLiteral("txtZuiChang"), cmdZuiChang, QStringLiteral("朗读项目超过"),
                                QStringLiteral("秒，自动显示：分段朗读（10 ～ 99）"), row);

    row = newRow(this, body);
    imgZhuYe = addOption(&settings::shuye::tuichufangwen, QStringLiteral("退出时访问主页，关注最新版（推荐）"), row);
    imgZhuYe->setObjectName(QStringLiteral("imgZhuYe"));
    finishRow(row);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    cmdKuaiJieFangShi = new PushButton(QStringLiteral("在桌面创建快捷方式"), this);
    cmdKuaiJieFangShi->setObjectName(QStringLiteral("cmdKuaiJieFangShi"));
    cmdKuaiJieFangShi->setToolTip(QStringLiteral("如果出现360的提示，请选择允许。"));
    buttons->addWidget(cmdKuaiJieFangShi);
    cmdReal = new PushButton(QStringLiteral("关闭"), this);
    cmdReal->setObjectName(QStringLiteral("cmdReal"));
    cmdReal->setToolTip(QStringLiteral("自动保存现在的设置"));
    buttons->addWidget(cmdReal);
    body->addSpacing(4);
    body->addLayout(buttons);

    connect(cmdKuaiJieFangShi, &QPushButton::clicked, this, &frmPeiZhi::cmdKuaiJieFangShi_Click);
    connect(cmdReal, &QPushButton::clicked, this, &frmPeiZhi::cmdReal_Click);
    // Turning 显示提示 off greys out the four bubble options and their labels and drops the frame.
    connect(imgTiShi, &CheckOption::toggled, this, [this](bool on) { muZhongWenEnable(on); });
    // The position pair and the numeric boxes are not in this list: they publish from
    // choosePosition and commitBox.
    for (CheckOption *option : {imgTiShi, imgYingWen, imgZhongWen, imgYiDaoLangDu, imgTuChuXianShi, imgQuanDu, imgZhuYe})
        connect(option, &CheckOption::toggled, this, &frmPeiZhi::publish);
}

CheckOption *frmPeiZhi::addOption(const settings::OnOffKey *key, const QString &label, QWidget *row,
                                  QList<QLabel *> *labels)
{
    // A null key gives an option tied to no setting, whose state the caller sets.
    auto *option = key ? new CheckOption(*key, row) : new CheckOption(row);
    option->setAccessibleName(label);
    auto *text = textLabel(label, row);
    text->setBuddy(option);
    row->layout()->addWidget(option);
    row->layout()->addWidget(text);
    if (labels)
        labels->append(text);
    return option;
}

QLineEdit *frmPeiZhi::addNumericBox(const QString &name, std::array<PushButton *, 2> &arrows, const QString &before,
                                    const QString &after, QWidget *row)
{
    auto *layout = static_cast<QHBoxLayout *>(row->layout());
    layout->addWidget(textLabel(before, row));
    auto *box = new QLineEdit(row);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignCenter);
    // Wide enough for four digits plus padding.
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    box->setAccessibleName(before + QLatin1Char(' ') + after);
    layout->addWidget(box);
    const QString names[2] = {QStringLiteral("<"), QStringLiteral(">")};
    const QString tips[2] = {QStringLiteral("减小"), QStringLiteral("增大")};
    for (int i = 0; i < 2; ++i) {
        auto *arrow = new PushButton(names[i], row);
        // Arrow names follow the box's: "txtZiHao" gives "cmdZiHao0" for < and "cmdZiHao1" for >.
        arrow->setObjectName(name.mid(3).prepend(QStringLiteral("cmd")) + QString::number(i));
        arrow->setToolTip(tips[i]);
        arrow->setAccessibleName(tips[i]);
        arrow->setAccessibleDescription(box->accessibleName());
        // Square arrows as tall as the box.
        const int side = box->sizeHint().height();
        arrow->setFixedSize(side, side);
        // The click leaves focus in the box, so no FocusOut commit runs before the step.
        arrow->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(arrow);
        // Index 0 is <, index 1 is >; the constructor connects them to steps of -1 and +1.
        arrows[static_cast<size_t>(i)] = arrow;
    }
    layout->addWidget(textLabel(after, row));
    layout->addStretch(1);
    return box;
}

void frmPeiZhi::Form_Load(QWidget *reader, QWidget *pageArea, QWidget *optionsButton, const QPixmap &background)
{
    hide();
    if (reader) {
        setParent(reader);
        // As a plain child widget it is drawn inside the reader instead of as its own window.
        setWindowFlags(Qt::Widget);
    }
    m_pageArea = pageArea;
    m_optionsButton = optionsButton;
    m_background = background;
    loadSettings();
    // The size settles with the loaded texts before placeInReader reads size().
    adjustSize();
    placeInReader();
    update();
}

void frmPeiZhi::placeInReader()
{
    QWidget *reader = parentWidget();
    if (!reader || !m_pageArea || !m_optionsButton)
        return;
    // Both rectangles are mapped into the reader's coordinates, since the page area and the button
    // may be nested deeper.
    move(panel::panelPosition(QRect(m_pageArea->mapTo(reader, QPoint(0, 0)), m_pageArea->size()),
                              QRect(m_optionsButton->mapTo(reader, QPoint(0, 0)), m_optionsButton->size()), size()));
}

void frmPeiZhi::loadSettings()
{
    const int fontSize = settings::read(settings::shuye::tishizihao);
    txtZiHao->setText(QString::number(fontSize));
    // The bubble takes the stored size at once, without waiting for a commit.
    mdlDialog::SetBubbleFontSize(fontSize);
    imgTiShi->load();
    // Runs after imgTiShi loads, so the bubble options start greyed out when hints are off.
    muZhongWenEnable(imgTiShi->isOn());
    imgYingWen->load();
    imgZhongWen->load();
    imgYiDaoLangDu->load();
    imgZhongWenWeiZhi->load();
    // The pair starts from the stored top flag, and the follow picture is set to the opposite.
    m_position = panel::PositionPair(imgZhongWenWeiZhi->isOn());
    imgZhongWenWeiZhiSuiJuZi->setOn(!m_position.atTop());
    imgQuanDu->load();
    imgZhuYe->load();
    imgTuChuXianShi->load();
    txtZuiChang->setText(QString::number(settings::read(settings::shuye::zuichangmiao)));
    txtTingDun->setText(QString::number(settings::read(settings::shuye::quandutingdun)));
}

void frmPeiZhi::cmdPeiZhi_Click()
{
    // The reader may have changed its size since the last time: place the panel again.
    placeInReader();
    show();
    raise();
}

void frmPeiZhi::muZhongWenEnable(bool enable)
{
    for (CheckOption *option : {imgZhongWenWeiZhi, imgZhongWenWeiZhiSuiJuZi, imgZhongWen, imgYingWen})
        option->setEnabled(enable);
    for (QLabel *label : std::as_const(m_bubbleLabels))
        label->setEnabled(enable);
    shpTiShi->setFrameShape(enable ? QFrame::Box : QFrame::NoFrame);
}

ReaderOptions frmPeiZhi::options() const
{
    // Options set elsewhere (the pitch-keeping speed, in segmented reading) as stored; the
    // panel's own as it shows them.
    ReaderOptions o = ReaderOptions::fromSettings();
    // Fields come from the controls as they stand, even before a box is committed; the numbers use
    // leadingNumber on the raw text, so "15abc" in 停顿 gives 15.
    o.xianshitishi = imgTiShi->isOn();
    o.yingwentishi = imgYingWen->isOn();
    o.zhongwentishi = imgZhongWen->isOn();
    o.yidaolangdu = imgYiDaoLangDu->isOn();
    o.zhongwentishiweizhi = imgZhongWenWeiZhi->isOn();
    o.quanduofanfu = imgQuanDu->isOn();
    o.zuichangmiao = panel::leadingNumber(txtZuiChang->text());
    o.quandutingdun = panel::leadingNumber(txtTingDun->text());
    return o;
}

void frmPeiZhi::choosePosition(bool top)
{
    // Clicking the ticked picture changes nothing and writes nothing.
    if (!m_position.choose(top))
        return;
    imgZhongWenWeiZhi->setOn(m_position.atTop());
    imgZhongWenWeiZhiSuiJuZi->setOn(!m_position.atTop());
    // Only the top option is stored; its value alone records the position.
    imgZhongWenWeiZhi->store();
    publish();
}

void frmPeiZhi::commitBox(const NumericBox &numeric)
{
    // For example "35" in txtZiHao is held to "30", and "7.5" in txtTingDun rounds to "8".
    const QString text = panel::committedText(numeric.box->text(), numeric.range);
    numeric.box->setText(text);
    // committedText always returns a plain number, so toInt reads it back whole, and the box shows
    // what was written.
    settings::write(numeric.range.key, text.toInt());
    if (numeric.box == txtZiHao)
        mdlDialog::SetBubbleFontSize(text.toInt());
    publish();
}

void frmPeiZhi::arrowClicked(const NumericBox &numeric, int step)
{
    // The stepped text is shown first, then commitBox holds, writes and publishes it; "20" in
    // txtTingDun with > stays "20".
    numeric.box->setText(panel::steppedText(numeric.box->text(), step, numeric.range));
    commitBox(numeric);
}

void frmPeiZhi::publish()
{
    emit optionsChanged(options());
}

void frmPeiZhi::setLauncherFolders(FolderSource desktop, FolderSource applications)
{
    m_desktopFolder = std::move(desktop);
    m_applicationsFolder = std::move(applications);
}

void frmPeiZhi::cmdKuaiJieFangShi_Click()
{
    cmdKuaiJieFangShi->setEnabled(false);
    // Rebuilt at each click, so the current book folder is used.
    const panel::LauncherEntry entry = panel::programLauncher(korvana::reader::kProgramTitle);
    // The application menu gets the launcher too, so the program is found like any other.
    if (m_applicationsFolder)
        panel::writeLauncher(m_applicationsFolder(), entry);
    for (int attempt = 0; attempt < kLauncherAttempts; ++attempt) {
        // Without a desktop source, or with an empty folder, every attempt fails at once.
        if (m_desktopFolder && panel::writeLauncher(m_desktopFolder(), entry)) {
            mdlMegBox::MegBox(this, QStringLiteral("已经在桌面建立好了快捷方式。"), QStringLiteral("^确定&@0#"),
                              korvana::executableBaseName());
            break;
        }
    }
    // Enabled again after the attempts, whether any succeeded or not.
    cmdKuaiJieFangShi->setEnabled(true);
}

void frmPeiZhi::cmdReal_Click()
{
    hide();
}

void frmPeiZhi::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_background.isNull())
        p.fillRect(rect(), QColor(0xEE, 0xF6, 0xFB));
    else
        korvana::TilePicture(p, m_background, size());
    p.setPen(QPen(QColor(30, 79, 145), 2));
    p.setBrush(Qt::NoBrush);
    // The 2 px border is inset by 1 so the whole pen width falls inside the widget.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void frmPeiZhi::closeEvent(QCloseEvent *event)
{
    // The close box only hides the panel; it lives as long as the program.
    event->ignore();
    hide();
}

bool frmPeiZhi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == picWindowState && event->type() == QEvent::MouseButtonRelease) {
        hide();
        // Consumed, so the label does nothing else with the release.
        return true;
    }
    // Commits only the box that lost focus; the event still goes on to the base class.
    if (event->type() == QEvent::FocusOut)
        for (const NumericBox &numeric : m_numeric)
            if (watched == numeric.box)
                commitBox(numeric);
    return QWidget::eventFilter(watched, event);
}
