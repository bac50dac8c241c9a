#pragma once
// The animation files: the list of the donghua folder, reading and deciphering one in
// memory, and the removal of a deciphered video left on disk (the reader's timer
// tmrDongHuaYingPian). This program never writes a deciphered video, so the removal only
// ever meets a file that an earlier version of the program left behind.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace korvana::extras {

// The names of the files in `folder` that have no extension, sorted by name (code point
// order, so the list is the same on every file system).
QStringList AnimationNames(const QString &folder);
// The protected animation at `path` read whole and deciphered with the animation key and
// size factor 3, in memory; empty when it cannot be read.
QByteArray DecipherAnimation(const QString &path);

// The removal of the video file left when the window closed. Made once, owned by the
// reader window, so its timer lives as long as the reader.
class LeftoverVideoCleanup : public QObject
{
    Q_OBJECT
public:
    explicit LeftoverVideoCleanup(QObject *parent = nullptr);
    // The cleanup of the reader `host` (made on first use; a null host gives one owned by
    // the application).
    static LeftoverVideoCleanup &of(QObject *host);

    // The window closes: keeps the path of the video file it wrote (empty when none; only
    // the code that made a file may name it here) and starts the timer.
    void windowClosed(const QString &videoFile);
    // One tick: without a path the timer stops; otherwise the file is deleted if it exists,
    // and the path is forgotten once no such file exists (a file that stays is tried again
    // at the next tick).
    void tmrDongHuaYingPian_Timer();

    QString pendingFile() const { return m_file; }
    QTimer &timer() { return m_timer; }

private:
    QString m_file; // the global text: the video file still to delete
    QTimer m_timer; // tmrDongHuaYingPian, 1000 ms, disabled at first
};

} // namespace korvana::extras
