/*
 * Runs the start and end steps of a study session on shared controls. loadBackgrounds and
 * loadEffectChoice fill the controls at start-up, and begin writes the opening diary line. end
 * frees audio, writes the closing line, stores the page and the jump box in the settings file,
 * closes the content file, unloads the bubble and may open the home page. The EffectChoice is
 * owned here and built from the same controls.
 */
#include "reader/ReaderSession.h"

#include "audio/modBass.h"
#include "content/ProgramEnv.h"
#include "content/SettingsKeys.h"
#include "content/mdlIniFile.h"
#include "reader/EffectChoice.h"
#include "reader/ItemQueries.h"
#include "reader/ReaderControls.h"
#include "reader/ReaderState.h"
#include "reader/ReaderWidgets.h"
#include "reader/frmSplash.h"
#include "reader/mdlDialog.h"
#include "records/StudyRecords.h"
#include "ui/PlatformServices.h"
#include "ui/Tiling.h"
#include "ui/mdlMegBox.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>

namespace korvana::reader {
namespace {

namespace settings = korvana::settings;

// The 82 asterisks prefix both the opening and the closing diary lines.
const QString kStars = QString(82, QLatin1Char('*'));

} // namespace

void ReaderSession::loadBackgrounds()
{
    const QDir folder(korvana::programPath(QStringLiteral("xiaoguo")));
    QPixmap page;
    // When a load fails the label keeps the pixmap it already holds, and the page widgets then
    // take whatever the labels hold.
    if (page.load(folder.filePath(QStringLiteral("自定义背景图1.jpg"))))
        m_controls.imgBackShuYe->setPixmap(page);
    QPixmap side;
    if (side.load(folder.filePath(QStringLiteral("自定义背景图2.jpg"))))
        m_controls.imgBackCeBian->setPixmap(side);
    m_controls.picShuYe->setPicture(m_controls.imgBackShuYe->pixmap());
    m_controls.picCeBian->setPicture(m_controls.imgBackCeBian->pixmap());
    // The program's message boxes wear the page background too.
    mdlMegBox::SetPanelPicture(m_controls.imgBackShuYe->pixmap());
}

ReaderSession::ReaderSession(const ReaderControls &controls)
    : m_controls(controls), m_effectChoice(std::make_unique<EffectChoice>(controls))
{
}

ReaderSession::~ReaderSession() = default;

void ReaderSession::loadEffectChoice()
{
    m_effectChoice->load();
}

int ReaderSession::chosenEffect() const
{
    return m_effectChoice->chosen();
}

bool ReaderSession::hasAnimations()
{
    const QDir donghua(korvana::programPath(QStringLiteral("donghua")));
    // The first regular file without a suffix answers true; a missing or empty folder gives false.
    for (const QFileInfo &f : donghua.entryInfoList(QDir::Files))
        if (f.suffix().isEmpty())
            return true;
    return false;
}

void ReaderSession::begin()
{
    mdlFileBinText::WriteStudyRecord(kStars + QStringLiteral("开始学习"));
}

bool ReaderSession::askToClose(QWidget *owner) const
{
    // Only a result of 0 from MegBox counts as 确定.
    return mdlMegBox::MegBox(owner, QStringLiteral("你确定要退出吗？"), QStringLiteral("^确定&^取消&@0#"), kProgramTitle)
           == 0;
}

void ReaderSession::end(const std::optional<PageInfo> &page)
{
    // The flag is set before any work, so a second call during shutdown returns at once.
    if (m_ended)
        return;
    m_ended = true;
    modBass::AudioFree();
    mdlFileBinText::WriteStudyRecord(kStars + QStringLiteral("结束学习"));
    // yeshu is written only when a page is known and has a first page; otherwise the stored value
    // stays.
    if (page && page->firstPage)
        mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("yeshu"), QString::number(*page->firstPage));
    // The jump box text is stored even when no page is shown.
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("tiaoye"), m_controls.txtTiaoYe->text());
    korvana::startup::contentFile().close();
    mdlDialog::UnloadBubble();
    if (settings::readStrictlyOn(settings::shuye::tuichufangwen))
        korvana::ui::openUrl(settings::read(settings::shuye::zhuyewangzhi));
}

} // namespace korvana::reader
