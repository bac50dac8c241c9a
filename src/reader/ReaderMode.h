#pragma once
// What the reader is doing now, held in one place: idle (point-reading), full reading, a
// test, or a page-turn transition. The captions and enabled states that show the mode to
// the pupil (and that other windows look at) are written from here; nothing reads a caption
// to learn the mode.

#include <QObject>

namespace korvana {
class PushButton;
}

namespace korvana::reader {

class ReaderMode : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Idle, FullReading, Test, Transition };

    // The buttons whose captions and enabled states follow the mode.
    struct Buttons
    {
        PushButton *fullReading = nullptr;     // cmdQuanDu: "全读", or "停止" while full reading runs
        PushButton *listening = nullptr;       // cmdTingLi(0)
        PushButton *recognition = nullptr;     // cmdTingLi(1)
        PushButton *testHint = nullptr;        // cmdTingLiTiShi
        PushButton *testStop = nullptr;        // cmdTingLiTingZhi: enabled exactly while a test runs
        PushButton *testRepeat = nullptr;      // cmdTingLiChongDu
        PushButton *orderingDrill = nullptr;   // cmdTiGao: needs something to play, like the tests
    };

    explicit ReaderMode(Buttons buttons, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    bool isFullReading() const { return m_mode == Mode::FullReading; }
    bool isTestRunning() const { return m_mode == Mode::Test; }
    void set(Mode mode);

    // Whether the shown page has a region that plays: the tests and the ordering drill need one.
    void setPagePlays(bool plays);

signals:
    void changed(Mode mode);

private:
    void apply();

    Buttons m_buttons;        // the buttons written from the mode
    Mode m_mode = Mode::Idle; // the mode now
    bool m_pagePlays = false; // the shown page has an item that plays
};

} // namespace korvana::reader
