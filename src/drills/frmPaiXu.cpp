/*
 * Runs the sentence ordering drill in the reader's place: the sentences of the page the reader
 * shows are asked one at a time, and the pupil rebuilds each one by clicking the entries of
 * lstWord into the answer box. SentenceOrdering keeps the rules (picking, entries, checking,
 * hints, counting), and the window mirrors its state in the controls. open() hands the page to the
 * drill, then Form_Load starts the first question. Each click moves an entry from the list into
 * the box, and checkAnswer reports through the right or wrongRetry signals to answered, which
 * plays a feedback sound; when that sound ends, afterSound moves on after a right answer. A
 * separate translation panel sends free text to a TranslationClient, and closing the window hands
 * over to the study record viewer.
 */
#include "drills/frmPaiXu.h"

#include "audio/EffectPlayer.h"
#include "content/SettingsKeys.h"
#include "reader/ItemQueries.h"
#include "reader/ReaderControls.h"
#include "reader/ReaderState.h"
#include "reader/RegionLayer.h"
#include "reader/frmXiaoXueEn.h"
#include "reader/mdlDialog.h"
#include "records/frmXueXiJiLu.h"
#include "ui/CheckOption.h"
#include "ui/Fonts.h"
#include "ui/PushButton.h"
#include "ui/ReaderHandOver.h"
#include "ui/Tiling.h"
#include "ui/Twips.h"
#include "ui/mdlMegBox.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

using korvana::CheckOption;
using korvana::PushButton;
using korvana::drills::SentenceOrdering;
using korvana::twips::toPx;
using korvana::ui::ReaderHandOver;

namespace {

// Played once the last sentence is answered, when afterSound's advance has left 下一题 disabled.
const QString kAllDone = QStringLiteral("全部完成.wav");

// Creates a label owned by parent, so Qt deletes it with the panel, and gives it an objectName.
QLabel *label(QWidget *parent, const QString &name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

// An absent page number gives an empty string rather than 0.
QString numberText(const std::optional<int> &n)
{
    return n ? QString::number(*n) : QString();
}

} // namespace

// build() must run before the connections below, since it creates the controls and the blinker.
// The effect player's continuation makes the end of every feedback sound call afterSound.
frmPaiXu::frmPaiXu(frmXiaoXueEn *reader, QWidget *parent)
    : QWidget(parent),
      m_reader(reader),
      m_drill(std::make_unique<SentenceOrdering>()),
      m_effects(std::make_unique<modBass::EffectPlayer>())
{
    setObjectName(QStringLiteral("frmPaiXu"));
    setWindowTitle(QStringLiteral("拼写句子"));
    resize(toPx(9600), toPx(7200));
    build();
    m_effects->setContinuation([this] { afterSound(); });
    // Both results land in answered, which tells them apart through lastAnswerRight().
    connect(m_drill.get(), &SentenceOrdering::right, this, &frmPaiXu::answered);
    connect(m_drill.get(), &SentenceOrdering::wrongRetry, this, &frmPaiXu::answered);
    tmrTiShi.setObjectName(QStringLiteral("tmrTiShi"));
    // Repeating 500 ms tick that blinks the hinted entry; see tmrTiShi_Timer.
    tmrTiShi.setInterval(500);
    connect(&tmrTiShi, &QTimer::timeout, this, &frmPaiXu::tmrTiShi_Timer);
    // Single-shot, so a burst of resize events leads to one layout 50 ms after the last one.
    tmrResize.setSingleShot(true);
    tmrResize.setInterval(50);
    connect(&tmrResize, &QTimer::timeout, this, &frmPaiXu::layoutPanels);
}

frmPaiXu::~frmPaiXu() = default;

// The main panel holds the sentence, the word list and the translation area; the side panel holds
// the buttons, the options and the counters.
void frmPaiXu::build()
{
    picPaiXu = new korvana::TiledBackground(this);
    picPaiXu->setObjectName(QStringLiteral("picPaiXu"));
    picCeBian = new korvana::TiledBackground(this);
    picCeBian->setObjectName(QStringLiteral("picCeBian"));
    QWidget *m = picPaiXu;
    QWidget *side = picCeBian;

    lblGongNeng = label(m, QStringLiteral("lblGongNeng"), QStringLiteral("请按照书中原句点击下面红框里的单词组成完整的句子。"));
    lblGongNeng->setAlignment(Qt::AlignCenter);
    txtJuZiYingWen = new QLineEdit(m);
    txtJuZiYingWen->setObjectName(QStringLiteral("txtJuZiYingWen"));
    txtJuZiYingWen->setReadOnly(true);
    txtJuZiYingWen->setFont(korvana::fonts::programFont(korvana::fonts::ComicSansMS, 16));
    lstWord = new QListWidget(m);
    lstWord->setObjectName(QStringLiteral("lstWord"));
    lstWord->setFont(korvana::fonts::programFont(korvana::fonts::ComicSansMS, 14));
    // Only the pupil's clicks put words in; the hint and 撤销 select entries quietly.
    connect(lstWord, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { lstWord_Click(lstWord->row(item)); });
    shpQuanDu = new QFrame(m);
    shpQuanDu->setObjectName(QStringLiteral("shpQuanDu"));
    shpQuanDu->setStyleSheet(QStringLiteral("QFrame#shpQuanDu { border: 2px solid red; background: transparent; }"));
    // The red frame overlaps the list's edge by 3 px (see layoutPanels), so it lets clicks pass
    // through to the list.
    shpQuanDu->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblJuZiZhongWen = label(m, QStringLiteral("lblJuZiZhongWen"), QStringLiteral("中文"));
    // An empty boxed label that layoutPanels gives the same geometry as txtJuZiZhongWen, with the
    // text box raised above it, so the frame stays when the Chinese is hidden.
    lblJuZiZhongWenTiDai = label(m, QStringLiteral("lblJuZiZhongWenTiDai"), QString());
    lblJuZiZhongWenTiDai->setFrameShape(QFrame::Box);
    txtJuZiZhongWen = new QLineEdit(m);
    txtJuZiZhongWen->setObjectName(QStringLiteral("txtJuZiZhongWen"));
    txtJuZiZhongWen->setReadOnly(true);
    Line1 = new QFrame(m);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    lblYaoFanYi = label(m, QStringLiteral("lblYaoFanYi"), QStringLiteral("请在这里输入要翻译的内容，中英文都可以。"));
    txtFanYiYuanWen = new QPlainTextEdit(m);
    txtFanYiYuanWen->setObjectName(QStringLiteral("txtFanYiYuanWen"));
    cmdFanYi = new PushButton(QStringLiteral("翻译"), m);
    cmdFanYi->setObjectName(QStringLiteral("cmdFanYi"));
    cmdFanYi->setToolTip(QStringLiteral("翻译功能源自网络智能翻译引擎支持，所以需要连接互联网。"));
    connect(cmdFanYi, &QPushButton::clicked, this, &frmPaiXu::cmdFanYi_Click);
    lblJieGuo = label(m, QStringLiteral("lblJieGuo"), QStringLiteral("下面是翻译结果。"));
    txtFanYiJieGuo = new QPlainTextEdit(m);
    txtFanYiJieGuo->setObjectName(QStringLiteral("txtFanYiJieGuo"));

    m_translation = new korvana::drills::TranslationClient(this);
    connect(m_translation, &korvana::drills::TranslationClient::finished, this,
            [this](const std::optional<QString> &result) {
                // The button comes back whether or not the lookup succeeded; only a result
                // replaces the text, so a failure leaves the previous result showing.
                cmdFanYi->setEnabled(true);
                if (result)
                    txtFanYiJieGuo->setPlainText(*result);
            });

    // Makes a side-panel button and wires its click to a member slot.
    const auto button = [this, side](const QString &name, const QString &caption, void (frmPaiXu::*slot)()) {
        auto *b = new PushButton(caption, side);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    cmdChongZuo = button(QStringLiteral("cmdChongZuo"), QStringLiteral("重做"), &frmPaiXu::cmdChongZuo_Click);
    cmdCheXiao = button(QStringLiteral("cmdCheXiao"), QStringLiteral("撤销"), &frmPaiXu::cmdCheXiao_Click);
    cmdTiShi = button(QStringLiteral("cmdTiShi"), QStringLiteral("提示"), &frmPaiXu::cmdTiShi_Click);
    cmdQueDing = button(QStringLiteral("cmdQueDing"), QStringLiteral("确定"), &frmPaiXu::cmdQueDing_Click);
    cmdXiaYiTi = button(QStringLiteral("cmdXiaYiTi"), QStringLiteral("下一题"), &frmPaiXu::cmdXiaYiTi_Click);
    cmdTingLiChongDu = button(QStringLiteral("cmdTingLiChongDu"), QStringLiteral("重读"), &frmPaiXu::cmdTingLiChongDu_Click);
    cmdTingLiChongDu->setToolTip(QStringLiteral("再读一次刚刚读过的内容。"));
    cmdFanHui = button(QStringLiteral("cmdFanHui"), QStringLiteral("返回"), &frmPaiXu::cmdFanHui_Click);

    namespace keys = korvana::settings::paixu;
    // Makes a CheckOption bound to a settings key. A non-empty caption gets its own label, stored
    // in the "captionLabel" property so layoutPanels can place it beside the box; imgQueDing gets
    // none.
    const auto option = [side](const korvana::settings::OnOffKey &key, const QString &name, const QString &caption) {
        auto *o = new CheckOption(key, side);
        o->setObjectName(name);
        if (!caption.isEmpty())
            o->setProperty("captionLabel", QVariant::fromValue(static_cast<QObject *>(label(side, name + QStringLiteral("_label"), caption))));
        return o;
    };
    imgQueDing = option(keys::queren, QStringLiteral("imgQueDing"), QString());
    imgQueDing->setToolTip(QStringLiteral("选钩：单词全部点完后，自动确认。"));
    imgJuZiZhongWen = option(keys::zhongwen, QStringLiteral("imgJuZiZhongWen"), QStringLiteral("中文"));
    imgHuLueDaXie = option(keys::huluedaxie, QStringLiteral("imgHuLueDaXie"), QStringLiteral("忽略大写"));
    imgHuLueDaXie->setToolTip(QStringLiteral("忽略句子中所有字母的大小写方式，增加难度。"));
    imgYingWen = option(keys::langduyingwen, QStringLiteral("imgYingWen"), QStringLiteral("朗读英文"));
    // Changing case handling writes the asked state and restarts the current sentence, so the box
    // and the list are rebuilt under the new setting.
    connect(imgHuLueDaXie, &CheckOption::toggled, this, [this](bool on) {
        m_drill->setIgnoreCase(on);
        m_drill->writeAsked();
        cmdChongZuo_Click();
    });
    connect(imgJuZiZhongWen, &CheckOption::toggled, this, [this](bool on) {
        // hasCurrent() guards current(): there is no sentence before the first pick or after the
        // last one.
        txtJuZiZhongWen->setText(on && m_drill->hasCurrent() ? m_drill->current().chinese : QString());
        txtJuZiZhongWen->setVisible(on);
    });

    // Placeholders in the order showCounters fills them: right, wrong, total, hints.
    const QStringList counters = {QStringLiteral("0个答对"), QStringLiteral("0次答错"), QStringLiteral("共0个"),
                                  QStringLiteral("0次提示")};
    for (int i = 0; i < counters.size(); ++i)
        lblDuiCuo.push_back(label(side, QStringLiteral("lblDuiCuo_%1").arg(i), counters[i]));

    // The blinker shares m_frameBlinkCounter, which Form_Load resets on each opening.
    m_listBlinker = new korvana::drills::FrameBlinker(shpQuanDu, 6, &m_frameBlinkCounter, this);
    m_listBlinker->timer.setObjectName(QStringLiteral("tmrXianShiWan"));
}

// Order matters: the reader is stopped before its page is read, the drill gets the rows before
// Form_Load asks its first question, and the window takes the reader's place last.
void frmPaiXu::open()
{
    mdlDialog::HideBubble();
    if (m_reader)
        m_reader->stopActivities();
    // The page the reader shows, its items in their order (the item set stays filtered to it).
    std::vector<korvana::drills::SentenceRow> rows;
    const QString key = korvana::reader::DangQianShuYeHao();
    for (const korvana::reader::ItemInfo &item : korvana::reader::items::ofPage(key))
        rows.push_back({item.id, item.english, item.chinese, item.start, item.end});
    // With no page record, both page numbers are empty strings.
    const auto page = korvana::reader::pages::find(key);
    m_drill->setPage(std::move(rows), numberText(page ? page->firstPage : std::nullopt),
                     numberText(page ? page->lastPage : std::nullopt));
    m_drill->writeOpening();
    Form_Load();
    ReaderHandOver::takeReaderPlace(this);
}

// Puts the window back into a fresh state on every opening. The buttons are re-enabled here
// because presentSentence disables them when a previous run ended, and the options are reloaded
// from settings before their values are applied.
void frmPaiXu::Form_Load()
{
    if (m_reader) {
        picPaiXu->setPicture(m_reader->controls().imgBackShuYe->pixmap());
        picCeBian->setPicture(m_reader->controls().imgBackCeBian->pixmap());
    }
    for (PushButton *b : {cmdChongZuo, cmdCheXiao, cmdTiShi, cmdQueDing, cmdXiaYiTi, cmdTingLiChongDu})
        b->setEnabled(true);
    m_frameBlinkCounter = 0;
    for (CheckOption *o : {imgQueDing, imgJuZiZhongWen, imgHuLueDaXie, imgYingWen})
        o->load();
    txtJuZiZhongWen->setVisible(imgJuZiZhongWen->isOn());
    m_drill->setIgnoreCase(imgHuLueDaXie->isOn());
    txtJuZiYingWen->clear();
    txtJuZiZhongWen->clear();
    lstWord->clear();
    shpQuanDu->show();
    m_listBlinker->start();
    tmrResize.start();
    // A new opening: the used list and the counters start again, the tallies go on.
    presentSentence(m_drill->start());
}

// Copies the drill's four captions into lblDuiCuo by index.
void frmPaiXu::showCounters()
{
    const korvana::records::ExerciseFeedback &f = m_drill->feedback();
    lblDuiCuo[0]->setText(f.rightCaption());
    lblDuiCuo[1]->setText(f.wrongCaption());
    lblDuiCuo[2]->setText(f.totalCaption());
    lblDuiCuo[3]->setText(f.hintsCaption());
}

// Stopping tmrWavOver means a sound still playing cannot call afterSound and move on a second
// time.
void frmPaiXu::cmdXiaYiTi_Click()
{
    // Moved on (by the pupil, or after the success sound): the end of the sound playing
    // now moves nothing on again.
    m_effects->tmrWavOver.stop();
    presentSentence(m_drill->nextQuestion());
}

// picked is false when the drill has no sentence left; the window then stays in its finished state
// until the next open().
void frmPaiXu::presentSentence(bool picked)
{
    tmrTiShi.stop();
    txtJuZiYingWen->clear();
    txtJuZiZhongWen->clear();
    showCounters();
    if (!picked) {
        // Nothing left: only the translation and 返回 stay usable.
        lstWord->clear();
        for (PushButton *b : {cmdChongZuo, cmdCheXiao, cmdTiShi, cmdQueDing, cmdXiaYiTi, cmdTingLiChongDu})
            b->setEnabled(false);
        return;
    }
    if (m_reader) {
        // The region is only replaced when indexOfItem gives a value above 0, so otherwise the
        // previous region stays and 重读 reads that.
        if (const int index = m_reader->regions().indexOfItem(m_drill->current().id); index > 0)
            m_regionIndex = index;
    }
    // Reading aloud goes through the reader's own region click.
    if (imgYingWen->isOn())
        cmdTingLiChongDu_Click();
    if (imgJuZiZhongWen->isOn())
        txtJuZiZhongWen->setText(m_drill->current().chinese);
    fillList();
}

// The list rows match the drill's entries index for index; lstWord_Click keeps them aligned by
// calling takeEntry(row) and takeItem(row) with the same row.
void frmPaiXu::fillList()
{
    lstWord->clear();
    if (!m_drill->hasCurrent())
        return;
    lstWord->addItems(m_drill->fillEntries());
}

// Rows out of range are ignored.
void frmPaiXu::lstWord_Click(int row)
{
    if (row < 0 || row >= lstWord->count())
        return;
    korvana::drills::BoxState box;
    box.text = txtJuZiYingWen->text();
    box.caret = txtJuZiYingWen->cursorPosition();
    if (txtJuZiYingWen->hasSelectedText()) {
        box.selectionStart = txtJuZiYingWen->selectionStart();
        box.selectionLength = txtJuZiYingWen->selectionLength();
    } else {
        // With no selection the word goes in at the caret, with the selection length left at its
        // default.
        box.selectionStart = box.caret;
    }
    const QString word = m_drill->takeEntry(row);
    txtJuZiYingWen->setText(SentenceOrdering::insertWord(box, word));
    // The caret goes to the end after each insertion, so the next word follows by default.
    txtJuZiYingWen->end(false);
    delete lstWord->takeItem(row);
    // A click ends any hint blink under way.
    tmrTiShi.stop();
    // With 确认 on, placing the last entry submits the sentence without a click on 确定.
    if (lstWord->count() == 0 && imgQueDing->isOn())
        cmdQueDing_Click();
}

void frmPaiXu::cmdQueDing_Click()
{
    // The verdict does not come back here; it arrives through the drill's signals in answered.
    m_drill->checkAnswer(txtJuZiYingWen->text());
}

// sound is the effect that the drill's right or wrongRetry signal chose for this answer.
void frmPaiXu::answered(const QString &sound)
{
    if (m_drill->lastAnswerRight()) {
        // The book's own capitals and punctuation.
        txtJuZiYingWen->setText(m_drill->current().english);
        // repaint() draws the corrected sentence at once instead of at the next paint pass.
        txtJuZiYingWen->repaint();
    }
    showCounters();
    m_effects->PlayEffect(sound);
}

// Runs after every feedback sound and moves on only after a right answer while 下一题 is enabled.
// When that advance runs out of sentences, the buttons are disabled and kAllDone plays; its own
// end calls back here and returns at the first check.
void frmPaiXu::afterSound()
{
    if (!m_drill->lastAnswerRight() || !cmdXiaYiTi->isEnabled())
        return;
    cmdXiaYiTi_Click();
    if (!cmdXiaYiTi->isEnabled())
        m_effects->PlayEffect(kAllDone);
}

// takeBack removes a word from the box at the caret or selection; when it gives one back, the word
// returns to the drill and is appended to the list and selected.
void frmPaiXu::cmdCheXiao_Click()
{
    korvana::drills::BoxState box;
    box.text = txtJuZiYingWen->text();
    box.caret = txtJuZiYingWen->cursorPosition();
    box.selectionStart = txtJuZiYingWen->hasSelectedText() ? txtJuZiYingWen->selectionStart() : box.caret;
    box.selectionLength = txtJuZiYingWen->hasSelectedText() ? txtJuZiYingWen->selectionLength() : 0;
    const SentenceOrdering::TakeBack taken = SentenceOrdering::takeBack(box);
    txtJuZiYingWen->setText(taken.text);
    txtJuZiYingWen->end(false);
    if (!taken.word)
        return;
    m_drill->returnEntry(*taken.word);
    lstWord->addItem(*taken.word);
    selectEntry(lstWord->count() - 1);
}

void frmPaiXu::selectEntry(int row)
{
    // Selecting is not clicking: no word goes into the sentence.
    lstWord->setCurrentRow(row);
}

// An empty list gives no hint. A WrongStart answer asks the pupil to undo first; an Entry hint
// blinks the entry to click next; any other kind does nothing.
void frmPaiXu::cmdTiShi_Click()
{
    if (lstWord->count() == 0)
        return;
    const SentenceOrdering::Hint h = m_drill->hintFor(txtJuZiYingWen->text());
    if (h.kind == SentenceOrdering::Hint::Kind::WrongStart) {
        mdlMegBox::MegBox(this, QStringLiteral("已经点入的内容有错误 请先撤销。"), QStringLiteral("^确定&@0#"),
                          korvana::reader::kProgramTitle);
        return;
    }
    if (h.kind != SentenceOrdering::Hint::Kind::Entry)
        return;
    selectEntry(h.entry);
    m_hintEntry = h.entry;
    m_hintBlinkCounter = 0;
    tmrTiShi.start();
    // Only the hints caption is refreshed, from the drill's feedback after hintFor.
    lblDuiCuo[3]->setText(m_drill->feedback().hintsCaption());
}

// The counter alternates: even ticks clear the selection, odd ones select the entry. Ten ticks of
// 500 ms make 5 s; tick 9 selects, then the counter reaches 10 and the timer stops, so the entry
// ends up selected.
void frmPaiXu::tmrTiShi_Timer()
{
    if (m_hintBlinkCounter % 2 != 0)
        selectEntry(m_hintEntry);
    else
        lstWord->clearSelection();
    if (++m_hintBlinkCounter >= 10) {
        tmrTiShi.stop();
        m_hintBlinkCounter = 0;
    }
}

// Starts the current sentence over: the box is emptied and the list is refilled from the drill's
// entries.
void frmPaiXu::cmdChongZuo_Click()
{
    txtJuZiYingWen->clear();
    fillList();
}

void frmPaiXu::cmdTingLiChongDu_Click()
{
    // Nothing is read until presentSentence has found a region above 0.
    if (m_reader && m_regionIndex > 0)
        m_reader->imgDianDu_Click(m_regionIndex);
}

void frmPaiXu::cmdFanYi_Click()
{
    // The translation server is read from settings on each click.
    const QString host = korvana::settings::read(korvana::settings::fanyi::fuwuqi);
    // One request at a time; the button comes back when it ends.
    if (m_translation->lookup(host, txtFanYiYuanWen->toPlainText()))
        cmdFanYi->setEnabled(false);
}

// Timers and the sound continuation are stopped first, so none of them touches the drill after
// close() has ended it.
void frmPaiXu::closeEvent(QCloseEvent *event)
{
    tmrTiShi.stop();
    m_listBlinker->stop();
    m_effects->tmrWavOver.stop();
    mdlDialog::HideBubble();
    m_drill->close();
    // The viewer takes this window's place; closing it brings back the reader.
    korvana::records::OpenStudyRecordViewer(this);
    event->accept();
}

void frmPaiXu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A minimized window has no size worth laying out.
    if (!isMinimized())
        tmrResize.start();
}

// The side panel has a fixed width of PanelWidth twips on the right; the main panel takes the
// rest, never below 0. For example, a 640 px window with a 150 px side panel gives a main panel
// 490 px wide.
void frmPaiXu::layoutPanels()
{
    const int sideWidth = toPx(PanelWidth);
    const int mainWidth = std::max(0, width() - sideWidth);
    picPaiXu->setGeometry(0, 0, mainWidth, height());
    picCeBian->setGeometry(mainWidth, 0, sideWidth, height());

    const int margin = 16;
    lblGongNeng->setGeometry(margin, margin, std::max(100, mainWidth - 2 * margin), 24);
    const int top = margin + 34;
    // The list takes 3/5 of the height minus the top band, at least 60 px: with a 480 px height,
    // 288 - 50 = 238.
    const int listHeight = std::max(60, height() * 3 / 5 - top);
    const int listWidth = std::max(80, mainWidth / 4);
    lstWord->setGeometry(mainWidth - margin - listWidth, top, listWidth, listHeight);
    shpQuanDu->setGeometry(lstWord->geometry().adjusted(-3, -3, 3, 3));
    const int boxWidth = std::max(80, mainWidth - listWidth - 3 * margin);
    txtJuZiYingWen->setGeometry(margin, top, boxWidth, 36);
    int y = top + 48;
    lblJuZiZhongWen->setGeometry(margin, y, 40, 28);
    txtJuZiZhongWen->setGeometry(margin + 44, y, boxWidth - 44, 28);
    lblJuZiZhongWenTiDai->setGeometry(txtJuZiZhongWen->geometry());
    txtJuZiZhongWen->raise();
    y = top + listHeight + 12;
    Line1->setGeometry(margin, y, mainWidth - 2 * margin, 2);
    y += 8;
    const int fullWidth = std::max(80, mainWidth - 2 * margin);
    lblYaoFanYi->setGeometry(margin, y, fullWidth, 22);
    y += 24;
    // The two translation boxes share what is left after the result label, the button row, the
    // label below it and the bottom margin, at least 30 px each.
    const int boxHeight = std::max(30, (height() - y - 24 - 36 - 24 - margin) / 2);
    txtFanYiYuanWen->setGeometry(margin, y, fullWidth, boxHeight);
    y += boxHeight + 4;
    cmdFanYi->setGeometry((mainWidth - 90) / 2, y, 90, 30);
    y += 36;
    lblJieGuo->setGeometry(margin, y, fullWidth, 22);
    y += 24;
    txtFanYiJieGuo->setGeometry(margin, y, fullWidth, std::max(30, height() - y - margin));

    int sy = margin;
    // The side panel stacks the buttons, then the options with their caption labels, then the
    // counters, each row a fixed pitch below the last.
    for (PushButton *b : {cmdChongZuo, cmdCheXiao, cmdTiShi, cmdQueDing, cmdXiaYiTi, cmdTingLiChongDu, cmdFanHui}) {
        b->setGeometry(margin, sy, sideWidth - 2 * margin, 30);
        sy += 36;
    }
    sy += 6;
    for (CheckOption *o : {imgQueDing, imgJuZiZhongWen, imgHuLueDaXie, imgYingWen}) {
        o->setGeometry(margin, sy + 4, 20, 20);
        if (auto *l = qobject_cast<QLabel *>(o->property("captionLabel").value<QObject *>()))
            l->setGeometry(margin + 24, sy, sideWidth - 2 * margin - 24, 28);
        sy += 30;
    }
    sy += 6;
    for (QLabel *l : lblDuiCuo) {
        l->setGeometry(margin, sy, sideWidth - 2 * margin, 24);
        sy += 28;
    }
}
