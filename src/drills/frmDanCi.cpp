/*
 * Shows the word spelling drill in the reader's place and drives WordDrill from its widgets.
 * open() fills the unit and lesson list and resets the window; picking an entry starts a test. For
 * each word, presentWord() shows its Chinese, example sentences and audio and plays its stretch.
 * Enter in the spelling box is judged through judgeSpelling(), and when the feedback sound ends,
 * afterSound() moves on to the next word or rereads the word. When the drill emits finished(), the
 * test closes and the study record opens; closing the window hands the place back to the reader
 * and reloads its page.
 */
#include "drills/frmDanCi.h"

#include "audio/EffectPlayer.h"
#include "audio/StretchPlayer.h"
#include "audio/modBass.h"
#include "content/SettingsKeys.h"
#include "content/mdlDataBase.h"
#include "reader/ReaderControls.h"
#include "reader/ReaderLayout.h"
#include "reader/ReaderState.h"
#include "reader/frmXiaoXueEn.h"
#include "reader/mdlDialog.h"
#include "records/frmXueXiJiLu.h"
#include "ui/CheckOption.h"
#include "ui/Fonts.h"
#include "ui/PushButton.h"
#include "ui/ReaderHandOver.h"
#include "ui/Tiling.h"
#include "ui/Twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using korvana::CheckOption;
using korvana::PushButton;
using korvana::drills::WordDrill;
using korvana::twips::toPx;
using korvana::ui::ReaderHandOver;

namespace {

const QString kAllDone = QStringLiteral("全部完成.wav");
const QString kKeyClick = QStringLiteral("按键提示.wav");

QFrame *redFrame(QWidget *parent, const QString &name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setStyleSheet(QStringLiteral("QFrame#%1 { border: 2px solid red; background: transparent; }").arg(name));
    f->setAttribute(Qt::WA_TransparentForMouseEvents);
    return f;
}

QLineEdit *readOnlyBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

QLabel *label(QWidget *parent, const QString &name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

frmDanCi::frmDanCi(frmXiaoXueEn *reader, QWidget *parent)
    : QWidget(parent),
      m_reader(reader),
      m_drill(std::make_unique<WordDrill>(mdlDataBase::rsShuYeXiangMu())),
      m_stretch(std::make_unique<modBass::StretchPlayer>()),
      m_effects(std::make_unique<modBass::EffectPlayer>())
{
    setObjectName(QStringLiteral("frmDanCi"));
    setWindowTitle(QStringLiteral("背单词"));
    resize(toPx(9600), toPx(7200));
    build();
    // afterSound() runs when a feedback effect ends, unless tmrWavOver was stopped first; that is
    // how a new test, a skip or a key press cancels the step a sound would trigger.
    m_effects->setContinuation([this] { afterSound(); });
    connect(m_drill.get(), &WordDrill::finished, this, [this](const QString &) { completed(); });
    // Single-shot 50 ms timer: a burst of resize events keeps restarting it, so layoutPanels()
    // runs once after resizing settles.
    tmrResize.setSingleShot(true);
    tmrResize.setInterval(50);
    connect(&tmrResize, &QTimer::timeout, this, &frmDanCi::layoutPanels);
}

frmDanCi::~frmDanCi() = default;

void frmDanCi::build()
{
    picDanCi = new korvana::TiledBackground(this);
    picDanCi->setObjectName(QStringLiteral("picDanCi"));
    picCeBian = new korvana::TiledBackground(this);
    picCeBian->setObjectName(QStringLiteral("picCeBian"));
    QWidget *m = picDanCi;
    QWidget *side = picCeBian;

    cmbDanyuanOrKe = new QComboBox(m);
    cmbDanyuanOrKe->setObjectName(QStringLiteral("cmbDanyuanOrKe"));
    connect(cmbDanyuanOrKe, &QComboBox::textActivated, this, &frmDanCi::cmbDanyuanOrKe_Change);
    shpDanyuanOrKe = redFrame(m, QStringLiteral("shpDanyuanOrKe"));
    txtDanCiZhongWen = readOnlyBox(m, QStringLiteral("txtDanCiZhongWen"));
    // The %n becomes a line break in Form_Load(), which sets this caption again on each opening.
    lblDanCi = label(m, QStringLiteral("lblDanCi"), QStringLiteral("↓在下面拼写单词↓%n按回车键检查是否正确"));
    lblDanCi->setAlignment(Qt::AlignCenter);
    txtDanCi = new QLineEdit(m);
    txtDanCi->setObjectName(QStringLiteral("txtDanCi"));
    txtDanCi->setFont(korvana::fonts::programFont(korvana::fonts::ComicSansMS, 20));
    // The filter sees Enter (for judging) and typed keys (for the key sound) before the box does.
    txtDanCi->installEventFilter(this);
    shpDanCi = redFrame(m, QStringLiteral("shpDanCi"));
    linFenGeXian = new QFrame(m);
    linFenGeXian->setObjectName(QStringLiteral("linFenGeXian"));
    linFenGeXian->setFrameShape(QFrame::HLine);
    for (int i = 0; i < 2; ++i) {
        auto *b = new PushButton(i == 0 ? QStringLiteral("上一例句") : QStringLiteral("下一例句"), m);
        b->setObjectName(QStringLiteral("cmdLiJu_%1").arg(i));
        connect(b, &QPushButton::clicked, this, [this, i] { cmdLiJu_Click(i); });
        cmdLiJu.push_back(b);
    }
    lblJuZiShuLiang = label(m, QStringLiteral("lblJuZiShuLiang"), QStringLiteral("例句"));
    lblJuZiZhongWenTiDai = label(m, QStringLiteral("lblJuZiZhongWenTiDai"), QString());
    lblJuZiYingWenTiDai = label(m, QStringLiteral("lblJuZiYingWenTiDai"), QString());
    for (QLabel *l : {lblJuZiZhongWenTiDai, lblJuZiYingWenTiDai})
        l->setFrameShape(QFrame::Box);
    txtJuZiZhongWen = readOnlyBox(m, QStringLiteral("txtJuZiZhongWen"));
    txtJuZiYingWen = readOnlyBox(m, QStringLiteral("txtJuZiYingWen"));

    namespace keys = korvana::settings::danci;
    const auto option = [this](QWidget *panel, const korvana::settings::OnOffKey &key, const QString &name) {
        auto *o = new CheckOption(key, panel);
        o->setObjectName(name);
        return o;
    };
    imgJuZiYingWen = option(m, keys::lijuyingwen, QStringLiteral("imgJuZiYingWen"));
    imgJuZiZhongWen = option(m, keys::lijuzhongwen, QStringLiteral("imgJuZiZhongWen"));
    imgDanCiZhongWen = option(m, keys::dancizhongwen, QStringLiteral("imgDanCiZhongWen"));
    imgChuCuoChongDu = option(m, keys::chucuochongdu, QStringLiteral("imgChuCuoChongDu"));
    imgChuCuoChongDu->setToolTip(QStringLiteral("当输入的句子有错误的时候自动重读英语原文"));
    imgDaZiYinXiao = option(m, keys::daziyinxiao, QStringLiteral("imgDaZiYinXiao"));
    imgShunXu = {option(m, keys::shunxu0, QStringLiteral("imgShunXu_0")),
                 option(m, keys::shunxu1, QStringLiteral("imgShunXu_1"))};
    for (int i = 0; i < 2; ++i) {
        // Each click of either order box goes to toggleOrder(), which sets both, so the pair acts
        // as one choice.
        imgShunXu[i]->setClickMode(CheckOption::ClickMode::Notify);
        connect(imgShunXu[i], &CheckOption::clicked, this, [this, i] { toggleOrder(i); });
    }
    connect(imgJuZiYingWen, &CheckOption::toggled, txtJuZiYingWen, &QWidget::setVisible);
    connect(imgJuZiZhongWen, &CheckOption::toggled, txtJuZiZhongWen, &QWidget::setVisible);
    // Turning the word's Chinese off clears it at once; turning it on shows nothing until the next
    // word is presented.
    connect(imgDanCiZhongWen, &CheckOption::toggled, this, [this](bool on) {
        if (!on)
            txtDanCiZhongWen->clear();
    });
    const std::pair<CheckOption *, const char16_t *> captions[] = {
        {imgJuZiYingWen, u"英文"},     {imgJuZiZhongWen, u"中文"},     {imgDanCiZhongWen, u"显示中文"},
        {imgChuCuoChongDu, u"出错重读"}, {imgDaZiYinXiao, u"打字音效"}, {imgShunXu[0], u"课本顺序"},
        {imgShunXu[1], u"随机顺序"},
    };
    for (const auto &[o, caption] : captions) {
        auto *l = label(m, o->objectName() + QStringLiteral("_label"), QString::fromUtf16(caption));
        // The label is kept as a property so layoutPanels() can place it beside its box.
        o->setProperty("captionLabel", QVariant::fromValue(static_cast<QObject *>(l)));
    }

    const auto button = [this, side](const QString &name, const QString &caption, void (frmDanCi::*slot)()) {
        auto *b = new PushButton(caption, side);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    cmdChongZuo = button(QStringLiteral("cmdChongZuo"), QStringLiteral("重拼"), &frmDanCi::cmdChongZuo_Click);
    cmdChongZuo->setToolTip(QStringLiteral("重新拼写当前单词。"));
    cmdXiaYiTi = button(QStringLiteral("cmdXiaYiTi"), QStringLiteral("下一词"), &frmDanCi::cmdXiaYiTi_Click);
    cmdTingLiChongDu = button(QStringLiteral("cmdTingLiChongDu"), QStringLiteral("重读"), &frmDanCi::cmdTingLiChongDu_Click);
    cmdTingLiChongDu->setToolTip(QStringLiteral("再读一次刚刚读过的内容。"));
    cmdDaAn = button(QStringLiteral("cmdDaAn"), QStringLiteral("答案"), &frmDanCi::cmdDaAn_Click);
    cmdFanHui = button(QStringLiteral("cmdFanHui"), QStringLiteral("返回"), &frmDanCi::cmdFanHui_Click);
    const QStringList counters = {QStringLiteral("0个答对"), QStringLiteral("0次答错"), QStringLiteral("共0个"),
                                  QStringLiteral("0次提示")};
    for (int i = 0; i < counters.size(); ++i)
        lblDuiCuo.push_back(label(side, QStringLiteral("lblDuiCuo_%1").arg(i), counters[i]));

    // Both blinkers share m_blinkCounter; Form_Load() and a new choice reset it to 0.
    m_listBlinker = new korvana::drills::FrameBlinker(shpDanyuanOrKe, 12, &m_blinkCounter, this);
    m_listBlinker->timer.setObjectName(QStringLiteral("tmrXianShiWan"));
    // With one entry and no choice made, the entry chooses itself.
    m_listBlinker->setOnHide([this](int counter) {
        // The auto-choice needs the counter past 4, no current index (open() sets -1) and exactly
        // one entry: with counter 5, index -1 and count 1, a list holding a single unit picks
        // itself.
        if (counter > 4 && cmbDanyuanOrKe->currentIndex() < 0 && cmbDanyuanOrKe->count() == 1) {
            cmbDanyuanOrKe->setCurrentIndex(0);
            cmbDanyuanOrKe_Change(cmbDanyuanOrKe->itemText(0));
        }
    });
    m_wordBlinker = new korvana::drills::FrameBlinker(shpDanCi, 12, &m_blinkCounter, this);
    m_wordBlinker->timer.setObjectName(QStringLiteral("tmrDanciTiShi"));
    // Once the word frame has blinked through, it stays still for later choices until the next
    // Form_Load() clears the flag.
    connect(m_wordBlinker, &korvana::drills::FrameBlinker::finished, this, [this] { m_wordFrameBlinked = true; });
}

void frmDanCi::open()
{
    mdlDialog::HideBubble();
    if (m_reader)
        m_reader->stopActivities();
    // prepare() resets the drill and sets the item set's word filter before the list is filled.
    const QStringList entries = m_drill->prepare();
    cmbDanyuanOrKe->clear();
    cmbDanyuanOrKe->addItems(entries);
    // No entry is selected, so every test starts from a choice by the pupil or the list blinker's
    // auto-choice.
    cmbDanyuanOrKe->setCurrentIndex(-1);
    Form_Load();
    ReaderHandOver::takeReaderPlace(this);
}

void frmDanCi::Form_Load()
{
    if (m_reader) {
        picDanCi->setPicture(m_reader->controls().imgBackShuYe->pixmap());
        picCeBian->setPicture(m_reader->controls().imgBackCeBian->pixmap());
    }
    lblDanCi->setText(QStringLiteral("↓在下面拼写单词↓%n按回车键检查是否正确").replace(QStringLiteral("%n"), QStringLiteral("\n")));
    m_blinkCounter = 0;
    m_wordFrameBlinked = false;
    // A reopened drill starts as a fresh one: nothing of the test before is left in its
    // boxes and counters, and no sound of it goes on to a next word.
    m_stretch->stop();
    m_effects->tmrWavOver.stop();
    showCounters();
    for (QLineEdit *box : {txtDanCi, txtDanCiZhongWen, txtJuZiYingWen, txtJuZiZhongWen})
        box->clear();
    lblJuZiShuLiang->setText(QStringLiteral("例句"));
    for (CheckOption *o : {imgJuZiYingWen, imgJuZiZhongWen, imgDanCiZhongWen, imgChuCuoChongDu, imgDaZiYinXiao})
        o->load();
    // Only the textbook-order option is read from the settings; random order is set to its
    // opposite.
    imgShunXu[0]->load();
    imgShunXu[1]->setOn(!imgShunXu[0]->isOn());
    txtJuZiYingWen->setVisible(imgJuZiYingWen->isOn());
    txtJuZiZhongWen->setVisible(imgJuZiZhongWen->isOn());
    // Test controls stay off until an entry with items is chosen.
    setTestControlsEnabled(false);
    shpDanyuanOrKe->show();
    m_wordBlinker->stop();
    m_listBlinker->start();
    // Starts the layout timer so the panels are placed for the current size.
    tmrResize.start();
}

void frmDanCi::toggleOrder(int index)
{
    // A click flips the clicked box and sets the other to the opposite: with textbook order on,
    // clicking 随机顺序 turns it on and textbook off, and clicking the box already on also switches
    // the order. Both are stored so the next opening reads the same choice.
    const bool on = !imgShunXu[index]->isOn();
    imgShunXu[index]->setOn(on);
    imgShunXu[1 - index]->setOn(!on);
    imgShunXu[0]->store();
    imgShunXu[1]->store();
}

void frmDanCi::setTestControlsEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{cmdTingLiChongDu, cmdDaAn, cmdChongZuo, cmdXiaYiTi, txtDanCi,
                                                       cmdLiJu[0], cmdLiJu[1]})
        w->setEnabled(enabled);
}

void frmDanCi::showCounters()
{
    const korvana::records::ExerciseFeedback &f = m_drill->feedback();
    lblDuiCuo[0]->setText(f.rightCaption());
    lblDuiCuo[1]->setText(f.wrongCaption());
    lblDuiCuo[2]->setText(f.totalCaption());
    lblDuiCuo[3]->setText(f.hintsCaption());
}

void frmDanCi::cmbDanyuanOrKe_Change(const QString &entry)
{
    // A new test: the end of a sound from the test before moves nothing on.
    m_effects->tmrWavOver.stop();
    m_stretch->stop();
    // The order is set before choose(), because choose() starts the test and already picks the
    // first word.
    m_drill->setTextbookOrder(imgShunXu[0]->isOn());
    const bool found = m_drill->choose(entry);
    // When the entry matches nothing, the controls keep their state and the counters are not
    // refreshed.
    if (found) {
        setTestControlsEnabled(true);
        showCounters();
    }
    m_blinkCounter = 0;
    shpDanyuanOrKe->hide();
    m_listBlinker->stop();
    if (!m_wordFrameBlinked)
        m_wordBlinker->start();
    txtDanCi->clear();
    txtDanCi->setFocus();
    // No word to ask: 下一词 is disabled and nothing is presented.
    if (!m_drill->hasCurrent()) {
        cmdXiaYiTi->setEnabled(false);
        return;
    }
    // Only the total is set here; start() already reset the other counts.
    lblDuiCuo[2]->setText(m_drill->feedback().totalCaption());
    presentWord();
}

void frmDanCi::cmdXiaYiTi_Click()
{
    // The pupil moved on: the end of the sound playing now moves nothing on.
    m_effects->tmrWavOver.stop();
    txtDanCi->clear();
    txtDanCi->setFocus();
    // The order is read at each pick, so a change of 课本顺序/随机顺序 applies from the next word.
    m_drill->setTextbookOrder(imgShunXu[0]->isOn());
    const bool next = m_drill->nextQuestion();
    lblDuiCuo[2]->setText(m_drill->feedback().totalCaption());
    // Skipping past the last word only disables 下一词; no summary is written and the word shown
    // stays current.
    if (!next) {
        cmdXiaYiTi->setEnabled(false);
        return;
    }
    presentWord();
}

void frmDanCi::presentWord()
{
    const korvana::drills::WordItem &word = m_drill->current();
    if (imgDanCiZhongWen->isOn())
        txtDanCiZhongWen->setText(word.chinese);
    // Example sentences of the word, from the whole book.
    m_examples.collect(mdlDataBase::rsShuYeXiangMu(), word.english);
    const bool any = m_examples.count() > 0;
    cmdLiJu[0]->setEnabled(any);
    cmdLiJu[1]->setEnabled(any);
    lblJuZiShuLiang->setText(m_examples.countCaption());
    if (any) {
        // Steps forward once so the example boxes show a sentence of this word right away.
        cmdLiJu_Click(1);
    } else {
        txtJuZiYingWen->clear();
        txtJuZiZhongWen->clear();
    }
    // The word's own audio, loaded for every word; the reader reloads its page's audio later.
    if (const auto audio = WordDrill::audioOfPage(word.pageKey))
        modBass::LoadUnitAudio(*audio);
    // The word is read aloud as soon as it is shown, with the same stretch that 重读 plays.
    cmdTingLiChongDu_Click();
}

void frmDanCi::cmdTingLiChongDu_Click()
{
    // Without a current word nothing plays; focus returns to the spelling box either way so typing
    // can go on.
    if (m_drill->hasCurrent())
        m_stretch->play(m_drill->current().start, m_drill->current().end);
    txtDanCi->setFocus();
}

void frmDanCi::cmdChongZuo_Click()
{
    txtDanCi->clear();
    txtDanCi->setFocus();
}

void frmDanCi::cmdDaAn_Click()
{
    // With no current word there is no hint, no count and no bubble; only the hint count changes,
    // so only its label is refreshed.
    if (const auto word = m_drill->hint()) {
        lblDuiCuo[3]->setText(m_drill->feedback().hintsCaption());
        showBubble(*word);
    }
    txtDanCi->setFocus();
}

void frmDanCi::cmdLiJu_Click(int index)
{
    // The reminder is shown but the step still happens, filling boxes that are hidden.
    if (!imgJuZiYingWen->isOn() && !imgJuZiZhongWen->isOn())
        showBubble(QStringLiteral("中文或英文（在左上方）上面选钩才能看到例句。"));
    if (const auto shown = m_examples.step(index == 1)) {
        txtJuZiYingWen->setText(shown->english);
        // An example without Chinese leaves the Chinese box with the previous sentence's text.
        if (shown->chinese)
            txtJuZiZhongWen->setText(*shown->chinese);
    }
}

void frmDanCi::judgeSpelling()
{
    const WordDrill::Judgement j = m_drill->judge(txtDanCi->text());
    // An empty box gets only the reminder: no sound, no count, so no afterSound() follows.
    if (j.verdict == WordDrill::Verdict::Empty) {
        showBubble(j.message);
        return;
    }
    showCounters();
    m_effects->PlayEffect(j.sound);
    // A right answer carries no message, so any bubble still showing is hidden.
    if (j.message.isEmpty())
        mdlDialog::HideBubble();
    else
        showBubble(j.message);
}

void frmDanCi::afterSound()
{
    if (m_drill->lastAnswerRight()) {
        // While 下一词 is disabled, a right answer moves nothing on.
        if (!cmdXiaYiTi->isEnabled())
            return;
        txtDanCi->clear();
        txtDanCi->setFocus();
        m_drill->setTextbookOrder(imgShunXu[0]->isOn());
        // False means the drill has written the summary and emitted finished(), which has already
        // run completed().
        if (m_drill->advanceAfterRight()) {
            lblDuiCuo[2]->setText(m_drill->feedback().totalCaption());
            presentWord();
        }
        return;
    }
    // A wrong or case-only answer rereads the word when 出错重读 is on.
    if (imgChuCuoChongDu->isOn())
        cmdTingLiChongDu_Click();
}

void frmDanCi::completed()
{
    // Disabled before the all-done sound starts, so when that sound ends afterSound() returns at
    // once.
    cmdXiaYiTi->setEnabled(false);
    m_effects->PlayEffect(kAllDone);
    setTestControlsEnabled(false);
    // The study record viewer opens and returns to this window when it closes.
    korvana::records::OpenStudyRecordViewer(this, korvana::records::ViewerReturn::ToOpener);
}

void frmDanCi::showBubble(const QString &text)
{
    // Centred on the drill, for 10 s, with the red frame blinking nine times.
    mdlDialog::ShowBubble(text, this, mdlDialog::AlignCentred, 10, true, mdlDialog::Centred, 9);
}

bool frmDanCi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtDanCi && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            judgeSpelling();
            // Consumed, so the line edit does not also act on Enter.
            return true;
        }
        if (!key->text().isEmpty() && imgDaZiYinXiao->isOn()) {
            // A key cuts the feedback sound and what would have followed it.
            m_effects->PlayEffect(kKeyClick, false);
            m_effects->tmrWavOver.stop();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmDanCi::closeEvent(QCloseEvent *event)
{
    // Sound, any pending continuation and both blinkers are stopped before the place is handed
    // back.
    m_stretch->stop();
    m_effects->tmrWavOver.stop();
    m_listBlinker->stop();
    m_wordBlinker->stop();
    mdlDialog::HideBubble();
    // The drill loaded audio of its own and moved the item set's cursor and filter.
    modBass::ForceUnitReload();
    ReaderHandOver::giveBackToReader(this);
    // The reader is switched to its current page again once it has its place back.
    if (m_reader)
        m_reader->muShuYeGengHuan(korvana::reader::DangQianShuYeHao());
    event->accept();
}

void frmDanCi::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A minimized window skips layout; otherwise the timer is restarted, not the layout run
    // directly.
    if (!isMinimized())
        tmrResize.start();
}

void frmDanCi::layoutPanels()
{
    // The side panel keeps a fixed width on the right; the main panel takes the rest, never below
    // 0.
    const int sideWidth = toPx(PanelWidth);
    const int mainWidth = std::max(0, width() - sideWidth);
    picDanCi->setGeometry(0, 0, mainWidth, height());
    picCeBian->setGeometry(mainWidth, 0, sideWidth, height());

    const int margin = 16;
    // Controls are at least 120 px wide: a main width of 400 gives 400 - 32 = 368.
    const int w = std::max(120, mainWidth - 2 * margin);
    int y = margin;
    cmbDanyuanOrKe->setGeometry(margin, y, w, 28);
    // Red frames sit 3 px outside their box on each side, so the 2 px border shows around it.
    shpDanyuanOrKe->setGeometry(cmbDanyuanOrKe->geometry().adjusted(-3, -3, 3, 3));
    y += 40;
    txtDanCiZhongWen->setGeometry(margin, y, w, 28);
    y += 36;
    lblDanCi->setGeometry(margin, y, w, 40);
    y += 44;
    txtDanCi->setGeometry(margin, y, w, 40);
    shpDanCi->setGeometry(txtDanCi->geometry().adjusted(-3, -3, 3, 3));
    y += 56;
    linFenGeXian->setGeometry(margin, y, w, 2);
    y += 10;
    cmdLiJu[0]->setGeometry(margin, y, 90, 28);
    cmdLiJu[1]->setGeometry(margin + 96, y, 90, 28);
    lblJuZiShuLiang->setGeometry(margin + 196, y, std::max(60, w - 196), 28);
    y += 36;
    const int optionWidth = 20;
    const auto optionRow = [&](CheckOption *o, int x, int rowY, int labelWidth) {
        o->setGeometry(x, rowY + 4, optionWidth, optionWidth);
        if (auto *l = qobject_cast<QLabel *>(o->property("captionLabel").value<QObject *>()))
            l->setGeometry(x + optionWidth + 4, rowY, labelWidth, 28);
    };
    // Sentence boxes start right of the option and its caption: 16 + 20 + 50 = 86 px.
    const int boxLeft = margin + optionWidth + 50;
    const int boxWidth = std::max(60, w - (boxLeft - margin));
    optionRow(imgJuZiZhongWen, margin, y, 40);
    txtJuZiZhongWen->setGeometry(boxLeft, y, boxWidth, 28);
    lblJuZiZhongWenTiDai->setGeometry(txtJuZiZhongWen->geometry());
    y += 36;
    optionRow(imgJuZiYingWen, margin, y, 40);
    txtJuZiYingWen->setGeometry(boxLeft, y, boxWidth, 28);
    lblJuZiYingWenTiDai->setGeometry(txtJuZiYingWen->geometry());
    // The placeholder labels share the boxes' geometry; raising the boxes keeps them drawn over
    // the labels, so a label shows only where its box is hidden.
    txtJuZiZhongWen->raise();
    txtJuZiYingWen->raise();

    const int bottom = height() - margin - 28;
    const std::vector<CheckOption *> rows = {imgShunXu[0], imgShunXu[1], imgDaZiYinXiao, imgChuCuoChongDu, imgDanCiZhongWen};
    // Five options share the bottom row: with w = 500 each gets 100 px and a label of 100 - 20 - 8
    // = 72 px; below w = 350 the 70 px minimum sets the step.
    const int step = std::max(70, w / static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        optionRow(rows[i], margin + static_cast<int>(i) * step, bottom, step - optionWidth - 8);

    int sy = margin;
    for (PushButton *b : {cmdChongZuo, cmdXiaYiTi, cmdTingLiChongDu, cmdDaAn, cmdFanHui}) {
        // Side buttons stack 40 px apart; after a 10 px gap the counter labels follow 28 px apart.
        b->setGeometry(margin, sy, sideWidth - 2 * margin, 32);
        sy += 40;
    }
    sy += 10;
    for (QLabel *l : lblDuiCuo) {
        l->setGeometry(margin, sy, sideWidth - 2 * margin, 24);
        sy += 28;
    }
}
