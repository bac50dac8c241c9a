#pragma once
// The text bubble window. mdlDialog::ShowBubble fills its parameter controls and sets the
// text; everything else (size, colour, place, timers, fading, blinking) happens here.

#include <QColor>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QTimer;

class frmDialog : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DefaultFontSize = 20;
    static constexpr int FullOpacity = 230;
    static constexpr int FadeStep = 3;
    static inline const QColor BackA = QColor(0x80, 0xFF, 0x80);
    static inline const QColor BackB = QColor(0x60, 0xFF, 0x60);
    static inline const QColor TextColor = QColor(0x00, 0x00, 0x40);
    static inline const QString GoAway = QStringLiteral("[要消失]");

    // Loading the window: font copied to the text box, topmost, the blink timer running.
    explicit frmDialog(QWidget *parent = nullptr);
    ~frmDialog() override;

    // The bubble's font size in points (sizes outside 1..200 are taken as the default 20).
    void setFontSize(int points);
    int fontSize() const;

    // The anchor (nullptr for the screen); lblHwnd shows it as a number, "0" for none.
    void setAnchor(QWidget *anchor);
    QWidget *anchor() const { return m_anchor; }
    bool anchorGiven() const { return m_anchorGiven; }

    // Sets the caption of lblDialog and runs the layout, as a change of that caption does.
    void SetDialogCaption(const QString &text);

    // Event handlers.
    void lblDialog_Change();
    void tmrDialog_Timer();
    void tmrTransparent_Timer();
    void tmrTiShi_Timer();

    // Starts the fade-out (a click, the mouse over the bubble, the hide timer).
    void StartFade();
    // Hides the bubble at once (a key or the right button on the text).
    void HideNow();

    int FadeLevel() const { return m_fadeLevel; }
    QColor BackColor() const { return m_back; }

    // Controls.
    QLabel *lblDialog = nullptr;
    QPlainTextEdit *txtDialog = nullptr;
    QLabel *lblHwnd = nullptr;
    QLabel *lblDuiQi = nullptr;
    QLabel *lblDuiQiChuiZhi = nullptr;
    QLabel *lblXianShiMiao = nullptr;
    QCheckBox *chkShuaXin = nullptr;
    QLabel *lblTiShiCiShu = nullptr;
    QWidget *shpBianKuang = nullptr;
    QTimer *tmrTiShi = nullptr;
    QTimer *tmrDialog = nullptr;
    QTimer *tmrTransparent = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void applyBackground(const QColor &color);
    void applyOpacity(int level);
    void layoutAndShow(const QString &text);

    QPointer<QWidget> m_anchor; // the control the bubble points at, while it exists
    bool m_anchorGiven = false; // placed against a control rather than the screen
    int m_fadeLevel = 0;        // opacity while fading out; 0 when not fading
    QColor m_back = BackA;      // the background shown, alternating with each new text
};
