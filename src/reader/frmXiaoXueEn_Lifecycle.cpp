// The reader's start-up, the exit question and shutdown.
#include "reader/frmXiaoXueEn.h"

#include "audio/StretchPlayer.h"
#include "audio/modBass.h"
#include "content/ProgramEnv.h"
#include "content/SettingsKeys.h"
#include "content/mdlDataBase.h"
#include "content/mdlIniFile.h"
#include "reader/ReaderBook.h"
#include "reader/ReaderState.h"
#include "reader/frmSplash.h"
#include "reader/mdlDialog.h"
#include "records/StudyRecords.h"
#include "ui/PlatformServices.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"
#include "ui/mdlMegBox.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

using korvana::reader::number;
using korvana::reader::text;
namespace settings = korvana::settings;

namespace {

const QString kStars = QString(82, QLatin1Char('*'));

} // namespace

void frmXiaoXueEn::Form_Load(frmSplash *splash)
{
    // 1.
    cmdTiaoShi->hide();

    // 2. The design size of every page: that of the first.
    korvana::RecordSet &pages = mdlDataBase::rsShuYe();
    pages.moveFirst();
    YeKuan = static_cast<int>(number(pages.value(QStringLiteral("坐标宽"))) - number(pages.value(QStringLiteral("坐标左"))));
    YeGao = static_cast<int>(number(pages.value(QStringLiteral("坐标高"))) - number(pages.value(QStringLiteral("坐标上"))));

    // 3. Animations are files without an extension in donghua.
    const QDir donghua(korvana::programPath(QStringLiteral("donghua")));
    bool anyAnimation = false;
    for (const QFileInfo &f : donghua.entryInfoList(QDir::Files))
        anyAnimation = anyAnimation || f.suffix().isEmpty();
    cmdDongHua->setEnabled(anyAnimation);

    // 4-5.
    setWindowTitle(korvana::reader::kProgramTitle + QStringLiteral(" [") + BanBenHao() + QLatin1Char(']'));
    cmdQuanPing->setToolTip(QStringLiteral("32"));

    // 6. The options, as the settings panel will hold them.
    mdlDialog::SetBubbleFontSize(settings::read(settings::shuye::tishizihao));
    options = ReaderOptions::fromSettings();

    // 7. Custom backgrounds; a missing or unreadable file keeps the design picture.
    loadBackgrounds();

    // 8.
    modBass::AudioInit(this);

    // 9. First size: the page at its design size beside the side panel.
    const QSize frame = frameGeometry().size() - size();
    mdlTaskBarH::CenterInWorkArea(this, YeKuan + kSidePanelTwips + frame.width() * 15,
                                  YeGao + frame.height() * 15);

    // 10-11. The contents page, then the current row shown with its audio, so that the
    // first page the pupil sees answers a click even when it is the page read last.
    cmdMuLu_Click();
    muShuYeGengHuan(text(pages.value(QStringLiteral("书页号"))));

    // 12. The page-turn effect: the first of donghua1..3 that reads 1.
    const settings::IntKey effects[] = {settings::shuye::donghua1, settings::shuye::donghua2, settings::shuye::donghua3};
    bool chosen = false;
    for (int i = 0; i < 3; ++i) {
        const bool on = !chosen && settings::read(effects[i]) == 1;
        chosen = chosen || on;
        QLabel *source = on ? imgDongHuaXuanZe : imgDongHuaMeiXuan;
        imgDongHua[static_cast<size_t>(i)]->setPixmap(source->pixmap());
        imgDongHua[static_cast<size_t>(i)]->setProperty("tag", source->property("tag"));
    }

    // 13-14.
    txtTiaoYe->setText(QString::number(settings::read(settings::shuye::tiaoye)));
    TrimWorkingSet();

    // 16-17.
    if (splash)
        splash->close();
    mdlFileBinText::WriteStudyRecord(kStars + QStringLiteral("开始学习"));
}

void frmXiaoXueEn::loadBackgrounds()
{
    const QString folder = korvana::programPath(QStringLiteral("xiaoguo"));
    QPixmap page;
    if (page.load(QDir(folder).filePath(QStringLiteral("自定义背景图1.jpg"))))
        imgBackShuYe->setPixmap(page);
    QPixmap side;
    if (side.load(QDir(folder).filePath(QStringLiteral("自定义背景图2.jpg"))))
        imgBackCeBian->setPixmap(side);
    picShuYe->setPicture(imgBackShuYe->pixmap());
    picCeBian->setPicture(imgBackCeBian->pixmap());
    // The program's message boxes wear the page background too.
    mdlMegBox::SetPanelPicture(imgBackShuYe->pixmap());
}

bool frmXiaoXueEn::Form_QueryUnload(int unloadMode)
{
    if (cmdQuanDu->text() == QStringLiteral("停止")) {
        imgSound_Click();
        mdlDialog::ShowBubble(QString(), nullptr, 1, 10, true, 0, 0);
    }
    if (unloadMode != 0)
        return false;
    return mdlMegBox::MegBox(this, QStringLiteral("你确定要退出吗？"), QStringLiteral("^确定&^取消&@0#"),
                             korvana::reader::kProgramTitle)
           != 0;
}

void frmXiaoXueEn::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    stretchPlayer().stop();
    modBass::AudioFree();
    mdlFileBinText::WriteStudyRecord(kStars + QStringLiteral("结束学习"));
    korvana::RecordSet &pages = mdlDataBase::rsShuYe();
    if (pages.isOpen() && !pages.eof() && !pages.bof())
        mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("yeshu"),
                                   text(pages.value(QStringLiteral("起始页数"))));
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("tiaoye"), txtTiaoYe->text());
    korvana::startup::contentFile().close();
    mdlDialog::UnloadBubble();
    if (settings::readStrictlyOn(settings::shuye::tuichufangwen))
        korvana::ui::openUrl(settings::read(settings::shuye::zhuyewangzhi));
}
