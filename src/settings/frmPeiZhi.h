#pragma once
// The settings panel (caption " 选项设置"): the pupil's options for the text bubble,
// point-reading and full reading, three numeric settings with arrow buttons, and the
// button that puts the program's launcher on the desktop. It lives inside the reader as a
// hidden child from start-up to the end; every change is written to the settings file and
// handed to the reader at once, and 关闭 or the close box only hide it.

#include "reader/ReaderOptions.h"
#include "settings/SettingsRules.h"

#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;

namespace korvana {
class CheckOption;
class PushButton;
} // namespace korvana

class frmPeiZhi : public QWidget
{
    Q_OBJECT
public:
    explicit frmPeiZhi(QWidget *parent = nullptr);

    // Loads the panel into the reader: a hidden child of `reader`, the reader's page
    // background tiled over it, placed against the page area and the 选项 button, and every
    // control set from the settings file (the bubble's font size too).
    void Form_Load(QWidget *reader, QWidget *pageArea, QWidget *optionsButton, const QPixmap &background);
    // Sets every control from the settings file; out-of-range numbers are kept as stored.
    void loadSettings();

    // The reader's 选项 button: places the panel and shows it (not modal).
    void cmdPeiZhi_Click();

    // Enables or disables the four bubble options and their labels, and shows or hides
    // their frame.
    void muZhongWenEnable(bool enable);

    // The options the controls hold now.
    ReaderOptions options() const;

    // Where the launcher goes; tests point these at their own folders.
    using FolderSource = std::function<QString()>;
    void setLauncherFolders(FolderSource desktop, FolderSource applications);
    void cmdKuaiJieFangShi_Click();
    void cmdReal_Click();

    // --- Controls (names are the panel's own) ---
    korvana::CheckOption *imgTiShi = nullptr;
    korvana::CheckOption *imgYingWen = nullptr;
    korvana::CheckOption *imgZhongWen = nullptr;
    korvana::CheckOption *imgZhongWenWeiZhi = nullptr;
    korvana::CheckOption *imgZhongWenWeiZhiSuiJuZi = nullptr;
    korvana::CheckOption *imgYiDaoLangDu = nullptr;
    korvana::CheckOption *imgTuChuXianShi = nullptr;
    korvana::CheckOption *imgQuanDu = nullptr;
    korvana::CheckOption *imgZhuYe = nullptr;
    QLineEdit *txtZiHao = nullptr;
    QLineEdit *txtTingDun = nullptr;
    QLineEdit *txtZuiChang = nullptr;
    std::array<korvana::PushButton *, 2> cmdZiHao{};    // "<" lowers, ">" raises
    std::array<korvana::PushButton *, 2> cmdTingDun{};
    std::array<korvana::PushButton *, 2> cmdZuiChang{};
    korvana::PushButton *cmdKuaiJieFangShi = nullptr;
    korvana::PushButton *cmdReal = nullptr;
    QFrame *shpTiShi = nullptr;
    QLabel *picWindowState = nullptr; // the close box of the caption strip

signals:
    // Any option changed; the reader takes the new set at once.
    void optionsChanged(const ReaderOptions &options);

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct NumericBox
    {
        QLineEdit *box;
        korvana::settingspanel::NumericRange range;
    };

    void buildControls();
    korvana::CheckOption *addOption(const korvana::settings::OnOffKey *key, const QString &label,
                                    QWidget *row, QList<QLabel *> *labels = nullptr);
    QLineEdit *addNumericBox(const QString &name, std::array<korvana::PushButton *, 2> &arrows,
                             const QString &before, const QString &after, QWidget *row);
    void commitBox(const NumericBox &numeric);
    void arrowClicked(const NumericBox &numeric, int step);
    void choosePosition(bool top);
    void placeInReader();
    void publish();

    QPixmap m_background;                              // imgBackShuYe: the reader's page background
    QWidget *m_pageArea = nullptr;                     // the reader's picShuYe, for placing
    QWidget *m_optionsButton = nullptr;                // the reader's cmdPeiZhi, for placing
    QList<QLabel *> m_bubbleLabels;                    // the labels of the four bubble options
    korvana::settingspanel::PositionPair m_position;   // the radio pair's state
    std::array<NumericBox, 3> m_numeric{};             // the three boxes and their ranges
    FolderSource m_desktopFolder;                      // where the desktop launcher goes
    FolderSource m_applicationsFolder;                 // where the menu launcher goes
};
