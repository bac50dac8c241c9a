// The current page and every way of changing it.
#include "reader/frmXiaoXueEn.h"

#include "audio/StretchPlayer.h"
#include "audio/modBass.h"
#include "content/mdlDataBase.h"
#include "reader/ReaderBook.h"
#include "reader/ReaderRules.h"
#include "reader/ReaderState.h"
#include "reader/mdlDialog.h"
#include "ui/PushButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>

using korvana::reader::number;
using korvana::reader::quoted;
using korvana::reader::text;

void frmXiaoXueEn::muShuYeGengHuan(const QString &key)
{
    korvana::RecordSet &pages = mdlDataBase::rsShuYe();
    // 1. A page change ends a running test, playback and full reading.
    korvana::reader::DangQianShuYeHao() = key;
    imgSound_Click();

    // 2. The page row.
    DangQianQu = 0;
    pages.moveFirst();
    pages.find(QStringLiteral("书页号=") + quoted(key));

    // 3. The picture.
    showPagePicture();

    // 4. The audio: a shared unit track is loaded once; a page's own audio every time; a
    //    page with neither keeps what was loaded.
    modBass::EngineState &audio = modBass::state();
    const QString unitKey = text(pages.value(QStringLiteral("单元音频号")));
    if (unitKey.isEmpty()) {
        audio.DangQianYinPinHao.clear();
        const QVariant own = pages.value(QStringLiteral("音频"));
        if (own.isValid() && !own.isNull())
            modBass::LoadPageAudio(own.toByteArray(), yuSu());
    } else if (unitKey != audio.DangQianYinPinHao) {
        audio.DangQianYinPinHao = unitKey;
        korvana::RecordSet &tracks = mdlDataBase::rsDanYuanYinPin();
        tracks.moveFirst();
        if (tracks.find(QStringLiteral("单元音频号=") + quoted(unitKey)))
            modBass::LoadPageAudio(tracks.value(QStringLiteral("单元音频")).toByteArray(), yuSu());
        else
            modBass::LoadPageAudio(QByteArray(), yuSu());
    }

    // 6-7. The regions of the new page.
    while (imgDianDu.size() > 1) {
        delete imgDianDu.back();
        imgDianDu.pop_back();
    }
    XuanTingQu = -1;
    JianLiDianDuQu();

    // 8.
    TrimWorkingSet();
}

void frmXiaoXueEn::showPagePicture()
{
    // The picture is read straight from the page row's bytes; a row whose bytes are not a
    // picture leaves the previous picture on screen.
    const QVariant blob = mdlDataBase::rsShuYe().value(QStringLiteral("书页图"));
    QPixmap picture;
    if (blob.isValid() && picture.loadFromData(blob.toByteArray()))
        imgShuYe->setPixmap(picture);
}

QPixmap frmXiaoXueEn::snapshot() const
{
    // The page as the pupil sees it: the whole picture stretched to the displayed size.
    // The label keeps that stretched copy for painting, so rendering the label reuses it.
    if (imgShuYe->size().isEmpty() || imgShuYe->pixmap().isNull())
        return {};
    return imgShuYe->grab();
}

void frmXiaoXueEn::snapshotOldPage()
{
    const QPixmap shot = snapshot();
    picDisp->setPixmap(shot);
    picShangYiZhang->setPixmap(shot);
}

int frmXiaoXueEn::TiaoDaoYe(int n)
{
    korvana::RecordSet &pages = mdlDataBase::rsShuYe();
    if (!pages.isOpen())
        return 2;
    // 1. The page shown already carries n.
    if (!pages.eof() && !pages.bof()
        && (pages.value(QStringLiteral("起始页数")).toInt() == n || pages.value(QStringLiteral("结束页数")).toInt() == n))
        return 0;

    // 2. The old page for the transition.
    const int before = pages.absolutePosition();
    snapshotOldPage();

    // 3-4. The first page that starts, or else ends, with n; none: back where it was.
    pages.moveFirst();
    if (!pages.find(QStringLiteral("起始页数=") + QString::number(n))) {
        pages.moveFirst();
        if (!pages.find(QStringLiteral("结束页数=") + QString::number(n))) {
            pages.setAbsolutePosition(before);
            return 2;
        }
    }

    // 5.
    muShuYeGengHuan(text(pages.value(QStringLiteral("书页号"))));
    // 6. The new page, for a transition when one is chosen.
    if (DongHuaXuHao() != 0)
        PicXiaYiZhang->setPixmap(snapshot());
    return 1;
}

void frmXiaoXueEn::cmdFanYe_Click(int index)
{
    korvana::PushButton *b = cmdFanYe[static_cast<size_t>(index)];
    b->setEnabled(false);
    mdlDialog::ShowBubble(QString(), nullptr, 1, 10, true, 0, 0);
    snapshotOldPage();

    korvana::RecordSet &pages = mdlDataBase::rsShuYe();
    bool moved = false;
    if (pages.isOpen()) {
        const int position = pages.absolutePosition();
        if (index == 0 && position >= 2) {
            pages.movePrevious();
            moved = true;
        } else if (index == 1 && position < pages.recordCount() && position >= 1) {
            pages.moveNext();
            moved = true;
        }
    }
    if (moved) {
        muShuYeGengHuan(text(pages.value(QStringLiteral("书页号"))));
        if (DongHuaXuHao() != 0)
            PicXiaYiZhang->setPixmap(snapshot());
    }
    b->setEnabled(true);
}

void frmXiaoXueEn::cmdTiaoYe_Click()
{
    const int n = korvana::reader::jumpBoxNumber(txtTiaoYe->text());
    txtTiaoYe->setText(QString::number(n));
    TiaoDaoYe(n);
}

void frmXiaoXueEn::cmdMuLu_Click()
{
    TiaoDaoYe(0);
}

int frmXiaoXueEn::DongHuaXuHao() const
{
    // The page-turn animations come later; until they do, pages change without one.
    return 0;
}
