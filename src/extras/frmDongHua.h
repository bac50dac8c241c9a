#pragma once
// The animation window (caption "动画课件"): plays the courseware animations of the
// donghua folder in the reader's place. A chosen file is deciphered in memory and handed
// to the movie player; nothing deciphered is ever written to disk. The window is made at
// each opening and deleted when it closes.

#include "extras/MoviePlayer.h"
#include "ui/PushButton.h"

#include <QFrame>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
namespace korvana::extras {
class AnimationPlayer;
}
class frmXiaoXueEn;
class frmDongHua;

namespace korvana::extras {

// The click area over the progress frame (imgDongHua): reports where the mouse was let go.
class ProgressClickArea : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
signals:
    void released(int x);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// What the pupil is told, once a run, when a vector movie does not play because the
// program runs under the administrator account (root).
inline const QString kAdministratorNotice = QStringLiteral("在管理员账户下不能播放矢量动画，请用普通账户登录后再看。");
// Lets the next refusal tell the pupil again (tests).
void resetAdministratorNotice();

// The reader's 动画 button (cmdDongHua_Click): opens the window in the reader's place.
// Wired by the program, which sees both windows.
void WireAnimationButton(frmXiaoXueEn &reader);
// Opens a fresh window in the reader's place, with the reader's page background tiled
// over it. The one open window is brought to the front instead of opening a second one.
frmDongHua *OpenAnimationWindow(const QPixmap &background = {});

} // namespace korvana::extras

class frmDongHua : public QWidget
{
    Q_OBJECT
public:
    explicit frmDongHua(const QPixmap &background = {}, QWidget *parent = nullptr);
    ~frmDongHua() override;

    // Event handlers.
    void cmdBoFang_Click();
    void cmdTingZhi_Click();
    void cmdFanHui_Click();
    void lstDongHua_Click();
    void imgDongHua_MouseUp(int x);
    void tmrJingDu_Timer();
    void Form_Resize();

    // The last frame number (TotalFrames - 1 of the loaded movie), shown in lblDongHuaZhenShu.
    int lastFrame() const { return m_lastFrame; }

    // Controls.
    korvana::PushButton *cmdBoFang = nullptr;     // 播放
    korvana::PushButton *cmdTingZhi = nullptr;    // 停止
    korvana::PushButton *cmdFanHui = nullptr;     // 返回
    QFrame *shpDongHua = nullptr;                 // progress frame
    korvana::extras::ProgressClickArea *imgDongHua = nullptr; // its click area, "点击改变播放进度"
    QWidget *picDongHua = nullptr;                // the progress bar inside the frame
    QListWidget *lstDongHua = nullptr;            // the animation names
    QLineEdit *txtDongHua = nullptr;              // the loaded name
    QLabel *lblDongHuaZhenShu = nullptr;          // the last frame number
    korvana::extras::MoviePlayer *Flash = nullptr; // the movie player
    QTimer tmrJingDu;                             // progress, 100 ms
    QTimer tmrResize;                             // layout, 50 ms, once per resize

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void makeControls();
    void layOut();
    void playFile(const QString &name);

    QPixmap m_background; // the reader's page background (imgBackShuYe), tiled
    korvana::extras::AnimationPlayer *m_player = nullptr; // Flash, as the player it is
    int m_lastFrame = 0;  // the last frame number
};
