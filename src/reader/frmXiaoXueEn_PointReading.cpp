// Point-reading: the clickable regions of the page, hover and click, the playback
// monitor, and the volume and speed controls.
#include "reader/frmXiaoXueEn.h"

#include "audio/EffectPlayer.h"
#include "audio/StretchPlayer.h"
#include "audio/modBass.h"
#include "content/ProgramEnv.h"
#include "content/SettingsKeys.h"
#include "content/mdlDataBase.h"
#include "reader/ReaderBook.h"
#include "reader/ReaderRules.h"
#include "reader/ReaderState.h"
#include "reader/mdlDialog.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QTime>

using korvana::reader::number;
using korvana::reader::quoted;
using korvana::reader::RegionWidget;
using korvana::reader::text;

namespace {

// The 点击执行 values the code branches on: kPlay marks an item that plays its stretch and kJump one
// that turns to another page. kSong is a 听力考核 value that keeps a long stretch from being handed to
// segmented reading.
const QString kPlay = QStringLiteral("播放录音");
const QString kJump = QStringLiteral("跳转书页");
const QString kSong = QStringLiteral("歌曲");

// Every helper shares this one record set and its cursor, so a find here moves the row that
// callers read next.
korvana::RecordSet &items()
{
    return mdlDataBase::rsShuYeXiangMu();
}

// Rewinds, then seeks the item whose ID equals tag. An empty tag returns false without a search
// but still leaves the cursor on the first row.
bool findItem(const QString &tag)
{
    items().moveFirst();
    return !tag.isEmpty() && items().find(QStringLiteral("ID=") + tag);
}

// An item makes a region when it jumps, or when both ends of its stretch are set.
bool makesRegion(const korvana::RecordSet &set)
{
    if (text(set.value(QStringLiteral("点击执行"))) == kJump)
        return true;
    const QVariant start = set.value(QStringLiteral("音频起点"));
    const QVariant end = set.value(QStringLiteral("音频终点"));
    // A start or end of 0 counts as unset, so such an item makes a region only when it jumps.
    return start.isValid() && !start.isNull() && end.isValid() && !end.isNull() && start.toDouble() != 0
           && end.toDouble() != 0;
}

} // namespace

void frmXiaoXueEn::placeInPageArea(QWidget *w, const QRect &twips)
{
    using korvana::twips::toPx;
    // Each twip value is converted to pixels separately and set as geometry relative to the
    // region's parent.
    w->setGeometry(toPx(twips.left()), toPx(twips.top()), toPx(twips.width()), toPx(twips.height()));
}

// Rebuilds the regions for the row the page set points at. muShuYeGengHuan calls it after trimming
// the region list; widgets from earlier builds are reused and new ones are made only when more are
// needed.
void frmXiaoXueEn::JianLiDianDuQu()
{
    // 1. Regions hidden, group frames unloaded.
    for (int i = 1; i <= regionCount(); ++i)
        region(i)->hide();
    // Element 0 is kept: it frames the clicked item itself, and only the group frames after it are
    // deleted.
    while (shpQuanDu.size() > 1) {
        delete shpQuanDu.back();
        shpQuanDu.pop_back();
    }

    // 2. The scale of the shown page.
    korvana::RecordSet &pages = mdlDataBase::rsShuYe();
    // With no current page or no item set there is nothing to place, and the regions stay hidden.
    if (!pages.isOpen() || pages.eof() || pages.bof() || !items().isOpen())
        return;
    // The page extent is 坐标宽 minus 坐标左. For example, 0 and 800 give 800 page units.
    const double pageW = number(pages.value(QStringLiteral("坐标宽"))) - number(pages.value(QStringLiteral("坐标左")));
    const double pageH = number(pages.value(QStringLiteral("坐标高"))) - number(pages.value(QStringLiteral("坐标上")));
    // A zero or negative extent would give an unusable scale, so nothing is built.
    if (pageW <= 0 || pageH <= 0)
        return;
    // BiLiKuan is twips per page unit: a page area 12000 twips wide over 800 units gives 15.
    BiLiKuan = static_cast<float>(m_pageTw.width() / pageW);
    BiLiGao = static_cast<float>(m_pageTw.height() / pageH);
    // The scale labels and the zoom follow the page shown: a page of another size than the
    // one laid out before (a spread among single pages) shows its own zoom.
    const QString kuan = QString::number(BiLiKuan);
    const QString gao = QString::number(BiLiGao);
    // Comparing the label text skips lblBiLiGao_Change when the scale is the same as the page laid
    // out before.
    if (lblBiLiKuan->text() != kuan || lblBiLiGao->text() != gao) {
        lblBiLiKuan->setText(kuan);
        lblBiLiGao->setText(gao);
        lblBiLiGao_Change();
    }

    // 3-4. One region for each item with a stretch or a jump, later items on top.
    items().setFilter(QStringLiteral("书页号 = ") + quoted(text(pages.value(QStringLiteral("书页号")))));
    items().setSort(QStringLiteral("顺序"));
    // n counts only items that make a region, so region numbers start at 1 and skip items with
    // neither a stretch nor a jump.
    int n = 0;
    bool anyPlays = false;
    for (items().moveFirst(); !items().eof(); items().moveNext()) {
        if (!makesRegion(items()))
            continue;
        ++n;
        // The trimming loops keep an element at index 0, so region n lives at index n, and a
        // widget is created only when index n does not exist yet.
        if (n >= static_cast<int>(imgDianDu.size())) {
            auto *r = new RegionWidget(n, picShuYe);
            connect(r, &RegionWidget::clicked, this, &frmXiaoXueEn::imgDianDu_Click);
            connect(r, &RegionWidget::mouseMoved, this, &frmXiaoXueEn::imgDianDu_MouseMove);
            connect(r, &RegionWidget::mouseReleased, this, &frmXiaoXueEn::imgDianDu_MouseUp);
            imgDianDu.push_back(r);
        }
        RegionWidget *r = region(n);
        const QRect rect = korvana::reader::regionRect(
            m_pageTw.topLeft(), number(items().value(QStringLiteral("坐标左"))),
            number(items().value(QStringLiteral("坐标上"))), number(items().value(QStringLiteral("坐标宽"))),
            number(items().value(QStringLiteral("坐标高"))), BiLiKuan, BiLiGao);
        placeInPageArea(r, rect);
        // Raising in 顺序 order leaves later items on top where regions overlap.
        r->raise();
        const QString action = text(items().value(QStringLiteral("点击执行")));
        // During a test the cursor kind is not set, so no region shows its action by its cursor.
        if (!CeShiZhong) {
            if (action == kPlay)
                r->setCursorKind(RegionWidget::CursorKind::Play);
            else if (action == kJump)
                r->setCursorKind(RegionWidget::CursorKind::Jump);
        }
        anyPlays = anyPlays || action == kPlay;
        // The tag is the item's ID, the key findItem uses to get from a region back to its row.
        r->setTag(text(items().value(QStringLiteral("ID"))));
    }
    // Members left over from an earlier build of this page would hold stale items.
    while (regionCount() > n) {
        delete imgDianDu.back();
        imgDianDu.pop_back();
    }

    // 6.
    for (int i = 1; i <= regionCount(); ++i)
        region(i)->show();

    // 7. A stretch still playing keeps its frames over the moved regions.
    if (stretchPlayer().isPlaying() && region(DangQianQu)) {
        shpQuanDu[0]->setGeometry(region(DangQianQu)->geometry());
        if (findItem(region(DangQianQu)->tag()))
            frameGroup(number(items().value(QStringLiteral("关联序号"))));
        XianShiKuang(true);
    }

    // 8. Tests and the ordering drill need something to play.
    const bool canTest = !CeShiZhong && anyPlays;
    cmdTingLi[0]->setEnabled(canTest);
    cmdTingLi[1]->setEnabled(canTest);
    cmdTiGao->setEnabled(canTest);
}

// Appends one frame for each item whose 关联序号 equals group, in the order find meets them; group 0
// means no group. The loop is bounded by the row count, and moveNext after each frame makes the
// next find start past the row just framed. The cursor is left after the group, so callers find
// their item again.
void frmXiaoXueEn::frameGroup(double group)
{
    if (group == 0)
        return;
    items().moveFirst();
    const int rows = items().recordCount();
    for (int i = 0; i < rows; ++i) {
        if (items().eof())
            break;
        if (!items().find(QStringLiteral("关联序号 =") + QString::number(group)))
            break;
        auto *frame = new korvana::reader::FrameShape(picShuYe);
        frame->setObjectName(QStringLiteral("shpQuanDu_%1").arg(shpQuanDu.size()));
        // Page units are scaled by BiLiKuan and BiLiGao and offset by the page area, all in twips,
        // before conversion to pixels.
        const double left = m_pageTw.left() + number(items().value(QStringLiteral("坐标左"))) * BiLiKuan;
        const double top = m_pageTw.top() + number(items().value(QStringLiteral("坐标上"))) * BiLiGao;
        const double width = number(items().value(QStringLiteral("坐标宽"))) * BiLiKuan;
        const double height = number(items().value(QStringLiteral("坐标高"))) * BiLiGao;
        frame->setGeometry(korvana::twips::rectToPx(left, top, width, height));
        shpQuanDu.push_back(frame);
        items().moveNext();
    }
}

void frmXiaoXueEn::XianShiKuang(bool show)
{
    // Raising on show keeps the frames above the regions that JianLiDianDuQu raised.
    for (korvana::reader::FrameShape *f : shpQuanDu) {
        f->setVisible(show);
        if (show)
            f->raise();
    }
}

// Builds the bubble text for a region and moves picWeiZhi over the region the bubble is placed
// against; an empty result means no bubble. For a grouped item, both the anchor and the text come
// from the group's first item, because find leaves the cursor on that row.
QString frmXiaoXueEn::XiangMuTiShiWenZi(int index)
{
    RegionWidget *r = region(index);
    if (!r || !findItem(r->tag()) || !options.xianshitishi)
        return {};
    RegionWidget *anchor = r;
    const double group = number(items().value(QStringLiteral("关联序号")));
    if (group != 0) {
        items().moveFirst();
        if (items().find(QStringLiteral("关联序号 =") + QString::number(group))) {
            const double first = number(items().value(QStringLiteral("ID")));
            for (int i = 1; i <= regionCount(); ++i) {
                // Tags are compared as numbers because the group's first ID is read back as a
                // double.
                if (region(i)->tag().toDouble() == first) {
                    anchor = region(i);
                    break;
                }
            }
        }
    }
    picWeiZhi->setGeometry(anchor->geometry());
    const QString zh = options.zhongwentishi ? text(items().value(QStringLiteral("中文描述"))) : QString();
    const QString en = options.yingwentishi ? text(items().value(QStringLiteral("英文"))) : QString();
    return korvana::reader::bubbleText(zh, en);
}

void frmXiaoXueEn::showItemBubble(const QString &bubbleText)
{
    // When zhongwentishiweizhi is set, the bubble is centred at the top of the screen. Otherwise
    // its right edge lines up with picWeiZhi's, it sits above it, and the frame blinks 3 times.
    if (options.zhongwentishiweizhi)
        mdlDialog::ShowBubble(bubbleText, this, 1, 10, false, 0, 0);
    else
        mdlDialog::ShowBubble(bubbleText, picWeiZhi, 2, 10, false, 3, 0);
}

void frmXiaoXueEn::imgDianDu_MouseMove(int index)
{
    // cmdQuanDu reads 全读 except while full reading runs (imgSound_Click sets it back). Any other
    // caption means hovering does nothing.
    const bool fullReading = cmdQuanDu->text() != QStringLiteral("全读");
    // Comparing with XuanTingQu keeps repeated moves inside one region from showing the bubble
    // again. imgShuYe_MouseMove resets it to -1 when the mouse reaches the bare page.
    if (fullReading || CeShiZhong || index == XuanTingQu)
        return;
    XuanTingQu = index;
    const QString bubble = XiangMuTiShiWenZi(index);
    if (!bubble.isEmpty())
        showItemBubble(bubble);
    // XiangMuTiShiWenZi calls findItem before it tests the hint option, so the cursor is on an
    // item even when hints are off. With yidaolangdu set, hovering over a play item then acts like
    // a click.
    if (options.yidaolangdu && cmdQuanDu->text() == QStringLiteral("全读") && !items().eof() && !items().bof()
        && text(items().value(QStringLiteral("点击执行"))) == kPlay)
        imgDianDu_Click(index);
}

void frmXiaoXueEn::imgShuYe_MouseMove()
{
    if (cmdQuanDu->text() != QStringLiteral("全读"))
        return;
    // These are the same arguments HideBubble passes: an empty text, shown again even when the
    // text is unchanged.
    mdlDialog::ShowBubble(QString(), nullptr, 1, 10, true, 0, 0);
    XuanTingQu = -1;
}

void frmXiaoXueEn::imgDianDu_Click(int index)
{
    RegionWidget *r = region(index);
    if (!r || CeShiZhong)
        return;
    if (!findItem(r->tag()))
        return;
    const QString action = text(items().value(QStringLiteral("点击执行")));
    if (action == kJump) {
        // A jump goes through TiaoDaoYe, which does nothing when the page shown already carries
        // that number.
        TiaoDaoYe(korvana::reader::roundHalfEven(number(items().value(QStringLiteral("跳转页数")))));
        return;
    }
    if (action != kPlay)
        return;

    // Frames: this item, then every item of its sentence group.
    shpQuanDu[0]->setGeometry(r->geometry());
    while (shpQuanDu.size() > 1) {
        delete shpQuanDu.back();
        shpQuanDu.pop_back();
    }
    frameGroup(number(items().value(QStringLiteral("关联序号"))));
    // frameGroup leaves the cursor past the group, so the item is found again before BoFangXiangMu
    // reads its stretch.
    findItem(r->tag());
    if (!cmdTingLiTingZhi->isEnabled() && korvana::settings::readStrictlyOn(korvana::settings::shuye::tuchuxianshi))
        XianShiKuang(true);

    // DangQianQu is set before playback starts, since JianLiDianDuQu uses it to move the frames of
    // a stretch that is still playing.
    DangQianQu = index;
    BoFangXiangMu();
    // KaiShiShiKe is the start time in whole seconds since midnight; for example, 08:00:01.600
    // gives 28802.
    KaiShiShiKe = korvana::reader::roundHalfEven(korvana::clock().now().time().msecsSinceStartOfDay() / 1000.0);

    const modBass::EngineState &audio = modBass::state();
    if (cmdQuanDu->text() == QStringLiteral("全读")) {
        // A long stretch is better practised in parts: hand it to segmented reading.
        if (!text(items().value(QStringLiteral("英文"))).isEmpty() && options.zuichangmiao != 0
            && text(items().value(QStringLiteral("听力考核"))) != kSong
            && audio.DuanZhongDian - audio.DuanQiDian > static_cast<float>(options.zuichangmiao))
            cmdGenDu_Click();
    } else {
        // While full reading runs, each click refreshes the bubble. With no hint text, [要消失] tells
        // the bubble to go away.
        const QString bubble = XiangMuTiShiWenZi(index);
        if (bubble.isEmpty())
            mdlDialog::ShowBubble(QStringLiteral("[要消失]"), this, 1, 10, false, 0, 0);
        else
            showItemBubble(bubble);
    }
}

void frmXiaoXueEn::imgDianDu_MouseUp(int, Qt::MouseButton button)
{
    // A right-button release on any region asks for segmented reading, whatever the item is.
    if (button == Qt::RightButton)
        cmdGenDu_Click();
}

void frmXiaoXueEn::cmdGenDu_Click()
{
    emit segmentedReadingRequested();
}

// Sets the stretch from the current item row. For a grouped item, the group's first item's start
// and end replace the item's own, and the cursor is left on that first row.
void frmXiaoXueEn::BoFangXiangMu()
{
    modBass::EngineState &audio = modBass::state();
    audio.DuanZhongDian = static_cast<float>(number(items().value(QStringLiteral("音频终点"))));
    audio.DuanQiDian = static_cast<float>(number(items().value(QStringLiteral("音频起点"))));
    const double group = number(items().value(QStringLiteral("关联序号")));
    if (group != 0) {
        items().moveFirst();
        if (items().find(QStringLiteral("关联序号 =") + QString::number(group))) {
            audio.DuanQiDian = static_cast<float>(number(items().value(QStringLiteral("音频起点"))));
            audio.DuanZhongDian = static_cast<float>(number(items().value(QStringLiteral("音频终点"))));
        }
    }
    stretchPlayer().playCurrent();
}

void frmXiaoXueEn::showProgress(double fraction)
{
    const int frameHeight = shpMP3->height();
    // The bar is upright: its top is the start of the stretch.
    picMP3->setGeometry(0, 0, shpMP3->width(), std::max(0, korvana::reader::roundHalfEven(fraction * frameHeight)));
    imgSound[0]->show();
    imgSound[1]->hide();
    picMP3->show();
    shpMP3->show();
}

void frmXiaoXueEn::monitorEnded()
{
    imgSound[0]->hide();
    imgSound[1]->show();
    picMP3->hide();
    shpMP3->hide();
    // Frames are hidden here only when full reading is not running.
    if (cmdQuanDu->text() == QStringLiteral("全读"))
        XianShiKuang(false);
}

// muShuYeGengHuan calls this on every page change, so each page change stops playback, hides the
// frames and monitor, and resets cmdQuanDu to 全读.
void frmXiaoXueEn::imgSound_Click()
{
    stretchPlayer().stop();
    XianShiKuang(false);
    cmdQuanDu->setText(QStringLiteral("全读"));
    monitorEnded();
}

void frmXiaoXueEn::imgMP3_MouseUp(int y)
{
    // y is measured from the top, as the bar is drawn: y 30 of a 120-pixel height seeks to
    // fraction 0.25.
    if (imgMP3->height() > 0)
        stretchPlayer().seekFraction(static_cast<double>(y) / imgMP3->height());
}

void frmXiaoXueEn::lblYinLiang_MouseUp(Qt::MouseButton button)
{
    // modBass works out the new volume from the current one and the button; the label shows the
    // result.
    lblYinLiang->setText(QString::number(modBass::lblYinLiang_MouseUp(yinLiang(), button)));
}

void frmXiaoXueEn::lblYuSu_MouseUp(Qt::MouseButton button)
{
    lblYuSu->setText(QString::number(modBass::lblYuSu_MouseUp(yuSu(), button)));
}

void frmXiaoXueEn::PlayEffect(const QString &file)
{
    effectPlayer().PlayEffect(file);
}
