#include "extras/frmDongHua.h"

#include "content/ProgramEnv.h"
#include "extras/AnimationFiles.h"
#include "extras/AnimationRules.h"
#include "extras/AnimationPlayer.h"
#include "reader/ReaderControls.h"
#include "reader/frmXiaoXueEn.h"
#include "ui/Fonts.h"
#include "ui/ReaderHandOver.h"
#include "ui/Tiling.h"
#include "ui/mdlMegBox.h"
#include "reader/ReaderState.h"
#include "ui/Twips.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

using korvana::twips::rectToPx;
using korvana::twips::toPx;
using korvana::ui::ReaderHandOver;

namespace korvana::extras {
namespace {

QPointer<frmDongHua> &openedWindow()
{
    static QPointer<frmDongHua> window;
    return window;
}

// Whether the pupil was told in this run that vector movies do not play as administrator.
bool &administratorNoticeGiven()
{
    static bool given = false;
    return given;
}

} // namespace

void ProgressClickArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit released(event->position().toPoint().x());
    QWidget::mouseReleaseEvent(event);
}

void resetAdministratorNotice()
{
    administratorNoticeGiven() = false;
}

void WireAnimationButton(frmXiaoXueEn &reader)
{
    QObject::connect(reader.controls().cmdDongHua, &QPushButton::clicked, &reader, [&reader] {
        OpenAnimationWindow(reader.controls().imgBackShuYe->pixmap());
    });
}

frmDongHua *OpenAnimationWindow(const QPixmap &background)
{
    if (frmDongHua *open = openedWindow()) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto *window = new frmDongHua(background);
    openedWindow() = window;
    ReaderHandOver::takeReaderPlace(window);
    return window;
}

} // namespace korvana::extras

using namespace korvana::extras;

frmDongHua::frmDongHua(const QPixmap &background, QWidget *parent)
    : QWidget(parent)
    , m_background(background)
{
    setObjectName(QStringLiteral("frmDongHua"));
    setWindowTitle(QStringLiteral("动画课件"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(korvana::twips::sizeToPx(10260, 7380));
    makeControls();

    tmrJingDu.setObjectName(QStringLiteral("tmrJingDu"));
    tmrJingDu.setInterval(100);
    connect(&tmrJingDu, &QTimer::timeout, this, &frmDongHua::tmrJingDu_Timer);
    tmrJingDu.start();
    tmrResize.setObjectName(QStringLiteral("tmrResize"));
    tmrResize.setInterval(50);
    tmrResize.setSingleShot(true);
    connect(&tmrResize, &QTimer::timeout, this, &frmDongHua::layOut);

    const QStringList names = AnimationNames(korvana::programPath(QStringLiteral("donghua")));
    lstDongHua->addItems(names);
    if (!names.isEmpty())
        lstDongHua->setCurrentRow(0);
    layOut();
    // The vector player's web engine takes a second or more to start and its emulator as
    // long again to compile: both start as the window opens, so that 播放 finds them ready.
    // A window without animations starts nothing.
    if (!names.isEmpty())
        m_player->prepareVector();
}

frmDongHua::~frmDongHua() = default;

void frmDongHua::makeControls()
{
    auto button = [this](const char *name, const QString &caption, int left) {
        auto *b = new korvana::PushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(rectToPx(left, 120, 1005, 360));
        return b;
    };
    cmdBoFang = button("cmdBoFang", QStringLiteral("播放"), 105);
    cmdTingZhi = button("cmdTingZhi", QStringLiteral("停止"), 1215);
    cmdFanHui = button("cmdFanHui", QStringLiteral("返回"), 2325);
    connect(cmdBoFang, &QPushButton::clicked, this, &frmDongHua::cmdBoFang_Click);
    connect(cmdTingZhi, &QPushButton::clicked, this, &frmDongHua::cmdTingZhi_Click);
    connect(cmdFanHui, &QPushButton::clicked, this, &frmDongHua::cmdFanHui_Click);

    shpDongHua = new QFrame(this);
    shpDongHua->setObjectName(QStringLiteral("shpDongHua"));
    shpDongHua->setFrameShape(QFrame::Box);
    shpDongHua->setGeometry(rectToPx(105, 540, 3255, 105));
    picDongHua = new QWidget(this);
    picDongHua->setObjectName(QStringLiteral("picDongHua"));
    picDongHua->setAutoFillBackground(true);
    QPalette bar = picDongHua->palette();
    bar.setColor(QPalette::Window, QColor(0, 120, 215));
    picDongHua->setPalette(bar);
    picDongHua->setGeometry(toPx(105), toPx(570), 0, toPx(45));
    imgDongHua = new ProgressClickArea(this);
    imgDongHua->setObjectName(QStringLiteral("imgDongHua"));
    imgDongHua->setToolTip(QStringLiteral("点击改变播放进度"));
    imgDongHua->setGeometry(shpDongHua->geometry());
    connect(imgDongHua, &ProgressClickArea::released, this, &frmDongHua::imgDongHua_MouseUp);

    lstDongHua = new QListWidget(this);
    lstDongHua->setObjectName(QStringLiteral("lstDongHua"));
    connect(lstDongHua, &QListWidget::itemClicked, this, &frmDongHua::lstDongHua_Click);
    connect(lstDongHua, &QListWidget::itemDoubleClicked, this, &frmDongHua::cmdBoFang_Click);

    txtDongHua = new QLineEdit(this);
    txtDongHua->setObjectName(QStringLiteral("txtDongHua"));
    txtDongHua->setReadOnly(true);
    txtDongHua->setFont(korvana::fonts::programFont(korvana::fonts::ComicSansMS, 18));

    lblDongHuaZhenShu = new QLabel(QStringLiteral("0"), this);
    lblDongHuaZhenShu->setObjectName(QStringLiteral("lblDongHuaZhenShu"));
    // It holds a value for the window's logic; it has no place on screen.
    lblDongHuaZhenShu->hide();

    auto *player = new AnimationPlayer(this);
    player->setObjectName(QStringLiteral("Flash"));
    // Once a run, after the click that played the movie has ended.
    connect(player, &AnimationPlayer::vectorRefusedUnderAdministrator, this, [this] {
        if (std::exchange(administratorNoticeGiven(), true))
            return;
        mdlMegBox::MegBox(this, kAdministratorNotice, QStringLiteral("^确定&@0#"), korvana::reader::kProgramTitle);
    }, Qt::QueuedConnection);
    player->setBackgroundColor(txtDongHua->palette().color(QPalette::Base));
    Flash = player;
    m_player = player;
}

void frmDongHua::cmdBoFang_Click()
{
    const QListWidgetItem *item = lstDongHua->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    // The loaded movie plays on; one the player lost (its vector host ended) is loaded again.
    if (name == txtDongHua->text() && Flash->TotalFrames() >= 0) {
        Flash->Play();
        // The progress follows again after a stop.
        tmrJingDu.start();
        return;
    }
    txtDongHua->setText(name);
    const QByteArray movie = DecipherAnimation(korvana::programPath(QStringLiteral("donghua/") + name));
    // Videos and vector movies play; anything else shows nothing.
    const bool loaded = !movie.isEmpty() && Flash->LoadMovie(0, name, movie);
    if (!loaded) {
        Flash->LoadMovie(0, QString(), QByteArray());
        // Nothing is loaded, so a second press tries the file again.
        txtDongHua->clear();
        m_lastFrame = 0;
        lblDongHuaZhenShu->setText(QStringLiteral("0"));
        picDongHua->resize(0, picDongHua->height());
        tmrJingDu.stop();
        return;
    }
    m_lastFrame = Flash->TotalFrames() - 1;
    lblDongHuaZhenShu->setText(QString::number(m_lastFrame));
    Flash->setMenu(true);
    Flash->setLoop(false);
    Flash->setScaleMode(0);
    Flash->Play();
    tmrJingDu.start();
    cmdTingZhi->setEnabled(true);
}

void frmDongHua::cmdTingZhi_Click()
{
    // Videos play from memory: no player address names a file, so nothing is unloaded here.
    Flash->StopPlay();
    tmrJingDu.stop();
}

void frmDongHua::cmdFanHui_Click()
{
    close();
}

void frmDongHua::lstDongHua_Click()
{
    if (const QListWidgetItem *item = lstDongHua->currentItem())
        lstDongHua->setToolTip(item->text());
}

void frmDongHua::tmrJingDu_Timer()
{
    const int frame = Flash->FrameNum();
    const bool atEnd = frame == m_lastFrame || frame < 0;
    const int width = ProgressWidth(frame, m_lastFrame, shpDongHua->width());
    // The bar is drawn at the last frame too, so a finished movie shows a full bar.
    if (width >= 0 && frame >= 0)
        picDongHua->resize(width, picDongHua->height());
    if (atEnd)
        tmrJingDu.stop();
}

void frmDongHua::imgDongHua_MouseUp(int x)
{
    const bool wasPlaying = Flash->Playing();
    Flash->setFrameNum(FrameAtClick(x, imgDongHua->width(), m_lastFrame));
    if (wasPlaying)
        Flash->Play();
    tmrJingDu_Timer();
}

void frmDongHua::Form_Resize()
{
    if (!isMinimized())
        tmrResize.start();
}

void frmDongHua::layOut()
{
    if (isMinimized())
        return;
    const AnimationLayout l = LayOutAnimationWindow(QSize(korvana::twips::toTwips(width()), korvana::twips::toTwips(height())));
    lstDongHua->setGeometry(rectToPx(l.list.x(), l.list.y(), l.list.width(), l.list.height()));
    txtDongHua->setGeometry(rectToPx(l.title.x(), l.title.y(), l.title.width(), l.title.height()));
    Flash->setGeometry(rectToPx(l.player.x(), l.player.y(), l.player.width(), l.player.height()));
    update();
}

void frmDongHua::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_background.isNull())
        painter.fillRect(rect(), palette().color(QPalette::Window));
    else
        korvana::TilePicture(painter, m_background, size());
}

void frmDongHua::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmDongHua::closeEvent(QCloseEvent *event)
{
    // Form_Unload: the reader's cleanup timer starts with no file to delete (videos play
    // from memory; a courseware name is never taken for a path), and the reader comes back.
    Flash->StopPlay();
    tmrJingDu.stop();
    LeftoverVideoCleanup::of(ReaderHandOver::host()).windowClosed(QString());
    ReaderHandOver::giveBackToReader(this);
    event->accept();
}
