#pragma once
// The command button every window of the program uses: a caption, a tooltip, an enabled
// state and a click, drawn as a bright rounded button that suits a children's program.
// Hovering lightens it, pressing darkens and nudges it, a disabled button turns grey, and
// the button with the keyboard focus wears a white ring. A caption's letter marked with
// "&" is drawn underlined, and Alt with that letter clicks the button.

#include <QColor>
#include <QPushButton>

namespace korvana {

class PushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PushButton(QWidget *parent = nullptr);
    explicit PushButton(const QString &caption, QWidget *parent = nullptr);

    // The button's main colour (a warm orange unless set).
    void setFaceColor(const QColor &color);
    QColor faceColor() const { return m_face; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor m_face;
    bool m_hover = false;
};

} // namespace korvana
