#pragma once
// The movie player the animation window talks to: what the window needs of a Flash
// player control, and nothing more. A movie comes as deciphered bytes in memory with a
// name; the player never writes it to disk.

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QWidget>

namespace korvana::extras {

class MoviePlayer : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Loads `bytes` under `name` into layer 0 (the only layer) and shows its first frame;
    // empty bytes unload. False when the bytes are nothing this player can show: then
    // nothing is loaded and the player shows its background.
    virtual bool LoadMovie(int layer, const QString &name, const QByteArray &bytes) = 0;
    // The name given with the movie loaded last; empty when none is loaded.
    virtual QString Movie() const = 0;
    // Frames of the loaded movie; -1 when nothing is loaded.
    virtual int TotalFrames() const = 0;
    // The frame shown, from 0; -1 when nothing is loaded. Setting it shows that frame.
    virtual int FrameNum() const = 0;
    virtual void setFrameNum(int frame) = 0;
    virtual bool Playing() const = 0;
    virtual void Play() = 0;
    virtual void StopPlay() = 0;

    // Whether the player offers its context menu (Menu).
    void setMenu(bool on) { m_menu = on; }
    bool menu() const { return m_menu; }
    // Whether the movie starts over at its end (Loop).
    void setLoop(bool on) { m_loop = on; }
    bool loop() const { return m_loop; }
    // 0 shows the whole movie with its aspect kept (ScaleMode); the only mode used.
    void setScaleMode(int mode) { m_scaleMode = mode; }
    int scaleMode() const { return m_scaleMode; }
    // Variables handed to the movie at load (FlashVars), "name=value&...".
    void setFlashVars(const QString &vars) { m_flashVars = vars; }
    QString FlashVars() const { return m_flashVars; }
    // The colour around and behind the movie (BackgroundColor).
    void setBackgroundColor(const QColor &colour)
    {
        m_background = colour;
        update();
    }
    QColor backgroundColor() const { return m_background; }

protected:
    // "autostart=true" among the flash variables.
    bool autostart() const;
    // Fills the player with its background colour (what shows around and before a movie).
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_menu = true;         // Menu
    bool m_loop = true;         // Loop
    int m_scaleMode = 0;        // ScaleMode
    QString m_flashVars;        // FlashVars
    QColor m_background = Qt::white; // BackgroundColor
};

// What deciphered bytes hold: a video FFmpeg reads (FLV, MP4, a SWF carrying a video
// stream), a vector Flash movie (a SWF without one, or one compressed with LZMA), or
// nothing playable.
enum class MovieKind { Video, VectorFlash, Nothing };
MovieKind probeMovie(const QByteArray &bytes);

} // namespace korvana::extras
