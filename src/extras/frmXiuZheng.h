#pragma once
// The correction window: shows the English and Chinese text of the item point-read last and
// lets the pupil (or a parent) replace them. Saving stores the new texts in korvana.xue and
// changes the item in memory at once; deleting removes the correction and brings the item's
// own texts back. Closing only hides the window; the reader refills it at every click.

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

namespace korvana {
class PushButton;
}

// The item the reader hands over at a point-read click (the group's first item).
struct CorrectionItem
{
    qlonglong id = 0; // ID
    QString page;     // 书页号
    QString english;  // 英文, empty when null
    QString chinese;  // 中文描述, empty when null
};

class frmXiuZheng : public QWidget
{
    Q_OBJECT
public:
    // With a parent (the reader) the window belongs to it and stays above it.
    explicit frmXiuZheng(QWidget *parent = nullptr);

    // Fills the window with the clicked item, whether it is shown or not.
    void showItem(const CorrectionItem &item);
    // The reader's page background, tiled over the window.
    void setBackground(const QPixmap &picture);
    // XiuZhengTiShi: the prompt line, also as its tooltip so a long text can be read in full.
    void XiuZhengTiShi(const QString &text);

signals:
    // The item's texts in memory changed (saved or restored): the segmented-reading window's
    // text and tooltip follow.
    void itemCorrected(qlonglong id, const QString &english, const QString &chinese);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void txtID_Change();
    void txtXiuZhengYingWen_Change();
    void cmdBaoCun_Click();
    void cmdShanChu_Click();
    void cmdFangQi_Click();

    qlonglong itemId() const;
    QString correctionFile() const;

    QLineEdit *txtID;                      // hidden: ID of the item being corrected
    QLineEdit *txtShuYeHao;                // hidden: 书页号 of that item
    QPlainTextEdit *txtXiuZhengYingWen;    // the English text to edit
    QPlainTextEdit *txtXiuZhengZhongWen;   // the Chinese text to edit
    korvana::PushButton *cmdBaoCun;        // 保存
    korvana::PushButton *cmdShanChu;       // 删除
    korvana::PushButton *cmdFangQi;        // 关闭
    QLabel *lblPrompt;                     // the prompt line
    QPixmap m_background;                  // tiled behind the controls
    bool m_deleteStateStale = true;        // the 删除 state awaits a look into korvana.xue
};
