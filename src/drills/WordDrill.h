#pragma once
// The rules of the word spelling drill (背单词): the list of units and lessons, choosing
// one, picking the next word in textbook or random order without asking a word twice,
// judging a typed spelling, the 答案 hint, and the summary with its score. It works on the
// item set (rsShuYeXiangMu), whose filter selects the chosen unit or lesson and whose
// sort is the textbook order.

#include "drills/DrillBackEnd.h"

#include <QByteArray>
#include <QStringList>

namespace korvana {
class RecordSet;
}

namespace korvana::drills {

// The word being asked, as values.
struct WordItem
{
    int position = 0;  // 1-based position in the filtered, sorted set
    QString english;   // 英文; empty for a null
    QString chinese;   // 中文描述; empty for a null
    QString pageKey;   // 书页号
    float start = 0;   // 音频起点, seconds
    float end = 0;     // 音频终点, seconds
};

class WordDrill : public DrillBackEnd
{
    Q_OBJECT
public:
    // How Enter was judged.
    enum class Verdict {
        Empty,     // nothing typed: only the reminder
        Right,     // the spelling of the word, letter case and spaces included
        WrongCase, // right but for the letter case
        Wrong,
    };
    struct Judgement
    {
        Verdict verdict = Verdict::Empty;
        QString message; // the bubble's text; empty hides the bubble
        QString sound;   // the feedback sound; empty for none
    };

    explicit WordDrill(RecordSet &items, DiaryWriter diary = {}, QObject *parent = nullptr);

    // Starts the drill afresh (nothing chosen, asked or counted), filters the set to the
    // word items in textbook order and lists the units in that order, then the lessons,
    // with consecutive repeats (across the two walks) dropped.
    QStringList prepare();
    // Chooses a unit (or, when no item belongs to a unit of that name, a lesson) and starts
    // a new test with its first word. False when the entry matches no item.
    bool choose(const QString &entry);
    // The chosen entry matched items (the test controls work).
    bool hasItems() const { return m_hasItems; }

    bool start() override;
    bool nextQuestion() override;
    void checkAnswer(const QString &answer) override { judge(answer); }
    // 答案: the word's spelling, counted as a hint and written to the diary, whatever the
    // spelling box holds.
    std::optional<QString> hint(const QString &answerSoFar = {}) override;

    // Judges the spelling box's text when Enter is pressed.
    Judgement judge(const QString &typed);
    bool lastAnswerRight() const { return m_lastRight; }

    // After a right answer's sound: the next word, or, when none is left, the end of the
    // test: summary and closing rule written, finished() emitted. False when the test ended.
    bool advanceAfterRight();

    // 课本顺序 (true) or 随机顺序 (false); read at each pick.
    void setTextbookOrder(bool textbook) { m_textbookOrder = textbook; }
    const WordItem &current() const { return m_current; }
    bool hasCurrent() const { return m_current.position > 0; }
    // Positions asked in this test: "|3||1|".
    QString usedList() const { return m_used; }
    // The summary line: counts and, after any answer, the score.
    QString summaryLine() const;

    // The audio of a word's page: its unit track or its own audio; none when the page has
    // neither (the audio loaded before stays).
    static std::optional<QByteArray> audioOfPage(const QString &pageKey);

private:
    void readCurrent(int position);

    RecordSet &m_items;          // rsShuYeXiangMu, shared with the reader
    QString m_entry;             // the chosen unit or lesson
    bool m_hasItems = false;     // the chosen entry matched items
    bool m_textbookOrder = true; // imgShunXu(0): textbook order
    QString m_used;              // used list: positions asked in this test
    int m_countedPosition = 0;   // the word whose right answer was counted last in this test, 0 none
    bool m_lastRight = false;    // the last Enter was right
    WordItem m_current;          // the word being asked
};

} // namespace korvana::drills
