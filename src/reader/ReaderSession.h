#pragma once
// The pupil's study session in the reader: what start-up takes from the program folder and
// the settings file (backgrounds, the page-turn effect chosen, the jump box), the diary lines
// that open and close the session, the exit question, and what shutdown stores and frees.

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace korvana::reader {

class EffectChoice;
struct PageInfo;
struct ReaderControls;

class ReaderSession
{
public:
    explicit ReaderSession(const ReaderControls &controls);
    ~ReaderSession();

    // The custom backgrounds from xiaoguo; a missing or unreadable file keeps the design picture.
    void loadBackgrounds();
    // The page-turn effect pictures: the first of donghua1..3 that reads 1 is chosen.
    void loadEffectChoice();
    // The effect pictures' choice, changed by their clicks.
    EffectChoice &effectChoice() { return *m_effectChoice; }
    // DongHuaXuHao: the page-turn effect chosen, 1..3, or 0 for none.
    int chosenEffect() const;
    // Whether donghua has an animation (a file without an extension).
    static bool hasAnimations();
    // "开始学习" in the diary.
    void begin();

    // The exit question; true when the pupil answers 确定.
    bool askToClose(QWidget *owner) const;
    // Shutdown: audio freed, "结束学习" in the diary, the page and the jump box stored, the
    // content file closed, the bubble unloaded, the home page opened when asked for. Runs once.
    void end(const std::optional<PageInfo> &page);
    bool ended() const { return m_ended; }

private:
    const ReaderControls &m_controls; // backgrounds, effect pictures, jump box
    std::unique_ptr<EffectChoice> m_effectChoice; // the page-turn effect chosen
    bool m_ended = false;             // shutdown has run
};

} // namespace korvana::reader
