#include "reader/PageNavigator.h"

#include "audio/modBass.h"
#include "content/mdlDataBase.h"
#include "reader/ItemQueries.h"
#include "reader/PagePrefetcher.h"
#include "reader/PageTransition.h"
#include "reader/ReaderControls.h"
#include "reader/ReaderRules.h"
#include "reader/ReaderState.h"
#include "reader/ReaderWidgets.h"
#include "reader/mdlDialog.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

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
    // A new display size drops the ready pages: the neighbours are made again at it.
    connect(m_context.prefetcher, &PagePrefetcher::dropped, this, &PageNavigator::pageResized);
}

bool PageNavigator::showPage(const QString &key)
{
    // A page change while a transition runs shows without animation: the running one ends
    // now, or it would finish on a page that is no longer the shown one.
    m_context.transition->cut();
    DangQianShuYeHao() = key;
    pages::find(key);
    showPicture();
    const bool audioLoaded = modBass::ApplyPageAudio(mdlDataBase::ChoosePageAudio(), m_context.speed());
    prefetchNeighbours();
    return audioLoaded;
}

void PageNavigator::showPicture()
{
    // A picture made ready ahead is swapped in; else the row's bytes are decoded here. A row
    // whose bytes are not a picture leaves the previous picture on screen.
    QPixmap picture = m_context.prefetcher->pictureNow(DangQianShuYeHao());
    if (picture.isNull() && !picture.loadFromData(pages::picture()))
        return;
    QLabel *page = m_context.controls->imgShuYe;
    // A ready picture has the page's size in device pixels and is painted as it is; scaling
    // it in the label would only copy it twice more.
    page->setScaledContents(picture.deviceIndependentSize() != QSizeF(page->size()));
    page->setPixmap(picture);
}

void PageNavigator::pageResized()
{
    // The shown picture no longer has the page's size: the label scales it until the next
    // page change, and the neighbours are made again at the new size.
    m_context.controls->imgShuYe->setScaledContents(true);
    prefetchNeighbours();
}

void PageNavigator::prefetchNeighbours()
{
    std::vector<PagePrefetcher::Request> wanted;
    for (const int direction : {1, -1})
        if (std::optional<pages::PageBytes> page = pages::peekNeighbour(direction))
            wanted.push_back({page->key, page->picture});
    m_context.prefetcher->want(wanted);
}

void PageNavigator::prefetchPrintedPage(int n)
{
    if (std::optional<pages::PageBytes> page = pages::peekPrintedPage(n))
        m_context.prefetcher->alsoWant({page->key, page->picture});
}

QPixmap PageNavigator::snapshot() const
{
    // The page as the pupil sees it. A picture made ready ahead already has the displayed
    // size; any other is rendered as the label shows it, stretched to its size.
    QLabel *page = m_context.controls->imgShuYe;
    if (page->size().isEmpty() || page->pixmap().isNull())
        return {};
    const QPixmap shown = page->pixmap();
    return shown.deviceIndependentSize() == QSizeF(page->size()) ? shown : page->grab();
}

QPixmap PageNavigator::snapshotOldPage()
{
    const QPixmap shot = snapshot();
    m_context.controls->picDisp->setPixmap(shot);
    m_context.controls->picShangYiZhang->setPixmap(shot);
    return shot;
}

QPixmap PageNavigator::snapshotNewPage()
{
    const QPixmap shot = snapshot();
    m_context.controls->PicXiaYiZhang->setPixmap(shot);
    return shot;
}

PageNavigator::JumpResult PageNavigator::jumpToPrintedPage(int n)
{
    if (!mdlDataBase::rsShuYe().isOpen())
        return NoSuchPage;
    if (const std::optional<PageInfo> shown = pages::current(); shown && shown->carries(n))
        return AlreadyShown;
    // A running test ends while the cursor still stands on the page it tested: its summary
    // names that page.
    stopTest();
    // Photographed only when a transition will show it; none starts while one runs.
    const bool animate = m_context.transitionEffect() != 0 && m_context.transition->idle();
    const QPixmap old = animate ? snapshotOldPage() : QPixmap();
    const std::optional<QString> key = pages::moveToPrintedPage(n);
    if (!key)
        return NoSuchPage;
    m_context.changePage(*key);
    // Every jump uses the vertical transition, whichever effect is chosen.
    if (animate)
        m_context.transition->start(TransitionKind::jump(), old, snapshotNewPage(), PageTransition::kJumpStep);
    return Turned;
}

void PageNavigator::turn(int direction)
{
    const ReaderControls &c = *m_context.controls;
    QPointer<korvana::PushButton> button = c.cmdFanYe[static_cast<size_t>(direction)];
    // The button is disabled while the page turns, to the end of its transition. Disabled
    // with the focus, it would hand the focus on to the next control, the jump box, where a
    // Return would jump back: the side panel holds the focus meanwhile, and it comes home after.
    const bool hadFocus = button->window()->focusWidget() == button;
    if (hadFocus)
        c.picCeBian->setFocus(Qt::OtherFocusReason);
    const auto enableAgain = [button, hadFocus] {
        if (!button)
            return;
        button->setEnabled(true);
        if (hadFocus)
            button->setFocus(Qt::OtherFocusReason);
    };
    button->setEnabled(false);
    mdlDialog::HideBubble();
    stopTest();
    const int effect = m_context.transitionEffect();
    const bool animate = effect != 0 && m_context.transition->idle();
    const QPixmap old = animate ? snapshotOldPage() : QPixmap();
    if (const std::optional<QString> key = pages::step(direction == 0 ? -1 : 1)) {
        m_context.changePage(*key);
        const TransitionKind kind =
            TransitionKind::turn(effect, direction == 0 ? TurnDirection::Previous : TurnDirection::Next);
        // The step follows the zoom, as the page's width does.
        const int step = turnStep(c.lblBiLi->text());
        if (animate && m_context.transition->start(kind, old, snapshotNewPage(), step, enableAgain))
            return;
    }
    enableAgain();
}

void PageNavigator::stopTest()
{
    if (m_context.stopTest)
        m_context.stopTest();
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
