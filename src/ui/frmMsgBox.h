#pragma once
// The message box window. It lives for one MegBox call: MegBox creates it, fills it, shows
// it, waits for an answer and deletes it.

#include <QPointF>
#include <QVector>
#include <QWidget>

#include "ui/PushButton.h"
#include "ui/Tiling.h"
#include "ui/mdlMegBox.h"

class QLabel;
class QTimer;

class frmMsgBox : public QWidget
{
    Q_OBJECT
public:
    // Loading the window: topmost, pictures tiled, a beep, the countdown started.
    explicit frmMsgBox(QWidget *parent = nullptr);
    ~frmMsgBox() override;

    // Length of the countdown in seconds; 10 each time the window loads.
    qint32 mlSeconds = 10;

    // Creates one button per caption (200 twips apart, the row centred in the panel) and
    // returns the last index. Without captions a single 确定 is made, so that the box can
    // always be answered.
    int CreateButtons(const QStringList &captions);
    // Makes the box taller when the message in lblMessage needs more lines than the design
    // leaves above the buttons, so no line hides behind them. Call after setting the text.
    void FitMessage();
    // Gives the button the keyboard focus and makes it the one Enter and the countdown press.
    void SetDefaultButton(int index);
    // The buttons' lefts in twips inside the panel (for the layout rules).
    QVector<double> ButtonLeftsTwips() const { return m_leftTwips; }

    // Event handlers.
    void btnMessage_Click(int index);
    void picWindowState_Click();
    void tmrDefault_Timer();
    void Form_Unload();

    int TickCount() const { return m_tick; }

    // Controls.
    QLabel *imgCaption = nullptr;     // caption strip picture (hidden; tiled over the window)
    QLabel *lblCaption = nullptr;
    QLabel *picWindowState = nullptr; // close picture
    korvana::TiledBackground *picBack = nullptr;
    QLabel *imgBack = nullptr;        // panel picture (hidden; tiled over picBack)
    QLabel *imgInformation = nullptr;
    QLabel *lblMessage = nullptr;
    QVector<korvana::PushButton *> btnMessage;
    QWidget *shpBorder = nullptr;
    QTimer *tmrDefault = nullptr;

    // Design geometry in twips.
    static constexpr double ClientWidth = 4290;
    static constexpr double ClientHeight = 2085;
    static constexpr double ButtonGap = 200;

signals:
    // Emitted once when the box has its answer (a button, the close picture, Alt+F4 or the
    // countdown). The window is hidden by then.
    void answered(qint16 answer);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void answer(qint16 value);

    QVector<double> m_leftTwips;
    int m_messageGrowth = 0; // pixels added to the design height for a long message
    qint32 m_tick = 0;
    int m_rememberedIndex = -1;
    QString m_rememberedCaption;
    bool m_answered = false;
    bool m_dragging = false;
    QPointF m_dragOffset;
};
