/*
 * Runs the correction window, which edits one item's English and Chinese texts and stores the
 * change in the corrections file. showItem fills hidden ID and page fields and the two boxes.
 * txtID_Change enables 删除 by asking a CorrectionStore on that file, and txtXiuZhengYingWen_Change
 * enables 保存 when a box differs from ItemTexts's copy. Saving writes through the store, updates
 * ItemTexts and emits itemCorrected. Deleting removes the row and puts back the original texts
 * that the row held. Closing only hides the window.
 */
#include "extras/frmXiuZheng.h"

#include "content/CorrectionStore.h"
#include "content/BookFiles.h"
#include "content/ProgramEnv.h"
#include "extras/ItemTexts.h"
#include "ui/Fonts.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"
#include "ui/Twips.h"

#include <QCloseEvent>
#include <QPainter>

using korvana::Correction;
using korvana::CorrectionStore;
using korvana::ItemTexts;
using korvana::PushButton;
namespace twips = korvana::twips;

namespace {

const QString kAwaiting = QStringLiteral("期待您的高见……");
const QString kChanged = QStringLiteral("已经更改，需要保存。");
const QString kSaved = QStringLiteral("修改成功，以后会按照您的决定显示中英文。");
const QString kDeleted = QStringLiteral("删除成功。");

QPlainTextEdit *textBox(QWidget *parent, const char *name, const QString &text, const QFont &font)
{
    auto *box = new QPlainTextEdit(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(font);
    return box;
}

PushButton *button(QWidget *parent, const char *name, const QString &caption, const QString &tip)
{
    auto *b = new PushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    return b;
}

} // namespace

frmXiuZheng::frmXiuZheng(QWidget *parent)
    : QWidget(parent, parent ? Qt::Tool : Qt::Window)
{
    setObjectName(QStringLiteral("frmXiuZheng"));
    // The size comes from twips and is fixed.
    setFixedSize(twips::sizeToPx(7455, 3045));

    txtID = new QLineEdit(this);
    txtID->setObjectName(QStringLiteral("txtID"));
    // The ID and page key live in hidden fields, whose textChanged signals drive txtID_Change.
    txtID->hide();
    txtShuYeHao = new QLineEdit(this);
    txtShuYeHao->setObjectName(QStringLiteral("txtShuYeHao"));
    txtShuYeHao->hide();

    txtXiuZhengYingWen = textBox(this, "txtXiuZhengYingWen", QStringLiteral("英文"),
                                 korvana::fonts::programFont(korvana::fonts::ComicSansMS, 12));
    txtXiuZhengYingWen->setGeometry(twips::rectToPx(60, 60, 7335, 900));
    txtXiuZhengZhongWen = textBox(this, "txtXiuZhengZhongWen", QStringLiteral("中文"),
                                  korvana::fonts::programFont(korvana::fonts::SongTi, 12));
    txtXiuZhengZhongWen->setGeometry(twips::rectToPx(60, 1020, 7335, 900));

    cmdBaoCun = button(this, "cmdBaoCun", QStringLiteral("保存"), QStringLiteral("保存这次修改"));
    cmdBaoCun->setGeometry(twips::rectToPx(60, 2040, 1350, 450));
    // Both buttons start disabled until the change handlers decide.
    cmdBaoCun->setEnabled(false);
    cmdShanChu = button(this, "cmdShanChu", QStringLiteral("删除"), QStringLiteral("删除本条更改"));
    cmdShanChu->setGeometry(twips::rectToPx(1560, 2040, 1350, 450));
    cmdShanChu->setEnabled(false);
    cmdFangQi = button(this, "cmdFangQi", QStringLiteral("关闭"), QString());
    cmdFangQi->setGeometry(twips::rectToPx(6045, 2040, 1350, 450));

    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setGeometry(twips::rectToPx(60, 2610, 7335, 375));
    XiuZhengTiShi(QStringLiteral("准备"));

    // Both hidden fields share one handler, and both text boxes share another.
    connect(txtID, &QLineEdit::textChanged, this, &frmXiuZheng::txtID_Change);
    connect(txtShuYeHao, &QLineEdit::textChanged, this, &frmXiuZheng::txtID_Change);
    connect(txtXiuZhengYingWen, &QPlainTextEdit::textChanged, this, &frmXiuZheng::txtXiuZhengYingWen_Change);
    connect(txtXiuZhengZhongWen, &QPlainTextEdit::textChanged, this, &frmXiuZheng::txtXiuZhengYingWen_Change);
    connect(cmdBaoCun, &QPushButton::clicked, this, &frmXiuZheng::cmdBaoCun_Click);
    connect(cmdShanChu, &QPushButton::clicked, this, &frmXiuZheng::cmdShanChu_Click);
    connect(cmdFangQi, &QPushButton::clicked, this, &frmXiuZheng::cmdFangQi_Click);
}

void frmXiuZheng::showItem(const CorrectionItem &item)
{
    {
        // The ID and the page key change together: one look into the file for both.
        const QSignalBlocker blockId(txtID), blockPage(txtShuYeHao);
        txtID->setText(QString::number(item.id));
        txtShuYeHao->setText(item.page);
    }
    txtID_Change();
    txtXiuZhengYingWen->setPlainText(item.english);
    txtXiuZhengZhongWen->setPlainText(item.chinese);
    // The prompt is set last because each setPlainText fires the change handler. After the first
    // one, the other box still holds the previous item's text, so kChanged may show for a moment.
    XiuZhengTiShi(kAwaiting);
}

void frmXiuZheng::setBackground(const QPixmap &picture)
{
    m_background = picture;
    update();
}

void frmXiuZheng::XiuZhengTiShi(const QString &text)
{
    lblPrompt->setText(text);
    lblPrompt->setToolTip(text);
}

qlonglong frmXiuZheng::itemId() const
{
    // Empty or non-numeric text gives 0.
    return txtID->text().toLongLong();
}

QString frmXiuZheng::correctionFile() const
{
    return korvana::bookFiles().correctionsFile();
}

// 删除 is enabled exactly while korvana.xue holds a correction of the item and may be
// changed (a read-only file keeps its corrections). Opening the
// enciphered file costs tens of milliseconds, so a hidden window looks when it is shown.
void frmXiuZheng::txtID_Change()
{
    if (!isVisible()) {
        // The check is deferred: showEvent runs it once the window is visible.
        m_deleteStateStale = true;
        return;
    }
    m_deleteStateStale = false;
    const CorrectionStore store(correctionFile());
    cmdShanChu->setEnabled(!txtID->text().isEmpty() && store.writable()
                           && store.find(itemId(), txtShuYeHao->text()) == CorrectionStore::Result::Done);
}

// 保存 is enabled exactly while a box differs from the item's texts in memory.
void frmXiuZheng::txtXiuZhengYingWen_Change()
{
    const std::optional<korvana::ItemTextPair> item =
        txtID->text().isEmpty() ? std::nullopt : ItemTexts::find(itemId());
    if (!item) {
        cmdBaoCun->setEnabled(false);
        return;
    }
    const bool differs = item->english.toString() != txtXiuZhengYingWen->toPlainText()
                         || item->chinese.toString() != txtXiuZhengZhongWen->toPlainText();
    XiuZhengTiShi(differs ? kChanged : kAwaiting);
    cmdBaoCun->setEnabled(differs);
}

void frmXiuZheng::cmdBaoCun_Click()
{
    cmdBaoCun->setEnabled(false);
    // Painting at once shows the disabled button during the file write that follows.
    cmdBaoCun->repaint();
    const qlonglong id = itemId();
    const std::optional<korvana::ItemTextPair> before = ItemTexts::find(id);
    // With no item in memory the save ends here, with 保存 left disabled.
    if (!before)
        return;
    const QString english = txtXiuZhengYingWen->toPlainText();
    const QString chinese = txtXiuZhengZhongWen->toPlainText();
    // The texts shown before the first correction are those of the item in memory now.
    CorrectionStore store(correctionFile());
    // The in-memory texts are passed as the originals, which the store can keep for a later
    // delete.
    if (store.save(id, txtShuYeHao->text(), english, chinese, before->english, before->chinese)
        != CorrectionStore::Result::Done) {
        // Nothing was stored, so the item keeps its texts and the change can be saved again.
        txtXiuZhengYingWen_Change();
        return;
    }
    // Memory is updated only after the file holds the change. A row now exists, so 删除 is enabled.
    ItemTexts::set(id, english, chinese);
    emit itemCorrected(id, english, chinese);
    XiuZhengTiShi(kSaved);
    cmdShanChu->setEnabled(true);
}

void frmXiuZheng::cmdShanChu_Click()
{
    cmdShanChu->setEnabled(false);
    // Painting at once shows the disabled button while the file is rewritten.
    cmdShanChu->repaint();
    const qlonglong id = itemId();
    CorrectionStore store(correctionFile());
    Correction removed;
    switch (store.remove(id, txtShuYeHao->text(), &removed)) {
    case CorrectionStore::Result::NoRow:
        // NoRow means there was nothing to delete, so 删除 stays disabled.
        return;
    case CorrectionStore::Result::Failed:
        // The correction is still there (or the file cannot tell): show what the file says.
        txtID_Change();
        return;
    case CorrectionStore::Result::Done:
        break;
    }
    // The row is gone, so the item's own texts come back everywhere.
    if (ItemTexts::set(id, removed.originalEnglish, removed.originalChinese)) {
        const QString english = removed.originalEnglish.toString();
        const QString chinese = removed.originalChinese.toString();
        txtXiuZhengYingWen->setPlainText(english);
        txtXiuZhengZhongWen->setPlainText(chinese);
        emit itemCorrected(id, english, chinese);
    }
    XiuZhengTiShi(kDeleted);
}

void frmXiuZheng::cmdFangQi_Click()
{
    hide();
}

void frmXiuZheng::closeEvent(QCloseEvent *event)
{
    // The title bar's close button only hides the window, like 关闭, so the window and its item
    // survive for the next use.
    event->ignore();
    hide();
}

void frmXiuZheng::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Catches up on a 删除 check that was skipped while the window was hidden.
    if (m_deleteStateStale)
        txtID_Change();
}

void frmXiuZheng::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // With no picture, the palette's window brush fills the window.
    if (m_background.isNull())
        painter.fillRect(rect(), palette().window());
    else
        korvana::TilePicture(painter, m_background, size());
}
