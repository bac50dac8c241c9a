#pragma once
// A yes/no option shown as a small tick-box picture. The picture bears the tag "选中"
// (ticked) or "没选" (empty box) as its property `tag`; a click swaps picture and tag and
// writes the tag text to the option's settings key at once. Assistive technology sees it as
// a check box named by its label, with its state, which it can toggle.

#include "content/SettingsKeys.h"

#include <QWidget>

#include <optional>

namespace korvana {

class CheckOption : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString tag READ tag)
    Q_PROPERTY(bool on READ isOn)
public:
    // How a click acts on the picture.
    enum class ClickMode {
        Toggle, // swap picture and tag, write the key, emit toggled()
        Notify  // only emit clicked(); the owner decides (a radio pair, for example)
    };

    // An option bound to `key`; it shows the empty box until load() reads the key.
    CheckOption(const settings::OnOffKey &key, QWidget *parent = nullptr);
    // A picture bound to no key: it writes nothing (the second picture of a pair).
    explicit CheckOption(QWidget *parent = nullptr);

    // Sets the picture from the settings file: "没选" is empty, any other stored text
    // ticks it, and a missing key reads as the key's default.
    void load();
    // Writes the tag text under the key (nothing without a key).
    void store() const;

    bool isOn() const { return m_on; }
    // The tag: "选中" when ticked, "没选" when empty.
    QString tag() const;
    // Shows the ticked or empty picture without writing anything.
    void setOn(bool on);

    void setClickMode(ClickMode mode) { m_mode = mode; }

    // The two pictures, drawn at the given device pixel ratio.
    static QPixmap picture(bool ticked, qreal devicePixelRatio = 1.0);

    QSize sizeHint() const override;

signals:
    // The picture was clicked (in either mode, before a toggle).
    void clicked();
    // A click swapped the picture; the new state has been written.
    void toggled(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class CheckOptionAccessible;
    void click();

    std::optional<settings::OnOffKey> m_key; // the settings key written on a toggle
    bool m_on = false;                       // ticked ("选中") or empty ("没选")
    ClickMode m_mode = ClickMode::Toggle;    // what a click does
    bool m_pressed = false;                  // a left press started on the picture
};

} // namespace korvana
