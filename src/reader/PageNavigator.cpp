#include "reader/PageNavigator.h"

#include "audio/modBass.h"
#include "content/mdlDataBase.h"
#include "reader/ItemQueries.h"
#include "reader/ReaderControls.h"
#include "reader/ReaderRules.h"
#include "reader/ReaderState.h"
#include "reader/ReaderWidgets.h"
#include "reader/mdlDialog.h"
#include "ui/PushButton.h"

#include <QLabel>
#include <QLineEdit>

namespace korvana::reader {

PageNavigator::PageNavigator(Context context, QObject *parent) : QObject(parent), m_context(std::move(context))
{
    const ReaderControls &c = *m_context.controls;
    for (int i = 0; i < 2; ++i) {
        connect(c.cmdFanYe[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { turn(i); });
        connect(c.imgFanYe[static_cast<size_t>(i)], &ClickableLabel::clicked, this, [this, i] { turn(i); });
    }
    connect(c.cmdTiaoYe, &QPushButton::clicked, this, &PageNavigator::jumpBoxEntered);
    connect(c.cmdMuLu, &QPushButton::clicked, this, &PageNavigator::openContents);
}

void PageNavigator::showPage(const QString &key)
{
    DangQianShuYeHao() = key;
    pages::find(key);
    showPicture();
    modBass::ApplyPageAudio(mdlDataBase::ChoosePageAudio(), m_context.speed());
}

void PageNavigator::showPicture()
{
    // The picture is read straight from the page row's bytes; a row whose bytes are not a
    // picture leaves the previous picture on screen.
    QPixmap picture;
    if (picture.loadFromData(pages::picture()))
        m_context.controls->imgShuYe->setPixmap(picture);
}

QPixmap PageNavigator::snapshot() const
{
    // The page as the pupil sees it: the label keeps the picture stretched to the displayed
    // size for painting, so rendering the label reuses it.
    QLabel *page = m_context.controls->imgShuYe;
    if (page->size().isEmpty() || page->pixmap().isNull())
        return {};
    return page->grab();
}

void PageNavigator::snapshotOldPage()
{
    const QPixmap shot = snapshot();
    m_context.controls->picDisp->setPixmap(shot);
    m_context.controls->picShangYiZhang->setPixmap(shot);
}

void PageNavigator::snapshotNewPage()
{
    // Photographed only when a transition will show it.
    if (m_context.transitionEffect() != 0)
        m_context.controls->PicXiaYiZhang->setPixmap(snapshot());
}

PageNavigator::JumpResult PageNavigator::jumpToPrintedPage(int n)
{
    if (!mdlDataBase::rsShuYe().isOpen())
        return NoSuchPage;
    if (const std::optional<PageInfo> shown = pages::current(); shown && shown->carries(n))
        return AlreadyShown;
    snapshotOldPage();
    const std::optional<QString> key = pages::moveToPrintedPage(n);
    if (!key)
        return NoSuchPage;
    m_context.changePage(*key);
    snapshotNewPage();
    return Turned;
}

void PageNavigator::turn(int direction)
{
    korvana::PushButton *button = m_context.controls->cmdFanYe[static_cast<size_t>(direction)];
    // The button is disabled while the page turns; Qt then hands its focus on to the next
    // control, the jump box, where a Return would jump back. The focus comes home after.
    const bool hadFocus = button->window()->focusWidget() == button;
    button->setEnabled(false);
    mdlDialog::HideBubble();
    snapshotOldPage();
    if (const std::optional<QString> key = pages::step(direction == 0 ? -1 : 1)) {
        m_context.changePage(*key);
        snapshotNewPage();
    }
    button->setEnabled(true);
    if (hadFocus)
        button->setFocus(Qt::OtherFocusReason);
}

void PageNavigator::jumpBoxEntered()
{
    QLineEdit *box = m_context.controls->txtTiaoYe;
    const int n = jumpBoxNumber(box->text());
    box->setText(QString::number(n));
    jumpToPrintedPage(n);
}

void PageNavigator::openContents()
{
    jumpToPrintedPage(0);
}

} // namespace korvana::reader
