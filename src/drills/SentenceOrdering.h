#pragma once
// The rules of the sentence ordering drill (拼写句子): which sentences of the page are
// asked (in random order, each once), the shuffled word list, where a clicked word goes
// into the sentence box, what 撤销 takes back, how a built sentence is judged, the hint,
// and the summary with its score.
//
// The text-box rules are pure functions of the box's text, caret and selection, so they
// are tested without a window.

#include "drills/DrillBackEnd.h"

#include <QStringList>

#include <vector>

namespace korvana::drills {

// One item of the page, as values.
struct SentenceRow
{
    qlonglong id = 0; // ID, the tag of its region on the reader
    QString english;  // 英文
    QString chinese;  // 中文描述; empty for a null
    float start = 0;  // 音频起点
    float end = 0;    // 音频终点

    // Asked only when it has at least two words and both ends of a stretch.
    bool isCandidate() const;
};

// The sentence box: its text, the caret and the selection.
struct BoxState
{
    QString text;
    int caret = 0;          // the caret (the selection's end when there is one)
    int selectionStart = 0; // where the selection starts
    int selectionLength = 0;
};

class SentenceOrdering : public DrillBackEnd
{
    Q_OBJECT
public:
    // What 提示 found.
    struct Hint
    {
        enum class Kind { Nothing, WrongStart, Entry };
        Kind kind = Kind::Nothing;
        int entry = -1; // the list index of the hinted word
    };
    // What 撤销 did: the box afterwards and the word taken back (none when nothing was).
    struct TakeBack
    {
        QString text;
        std::optional<QString> word;
    };

    explicit SentenceOrdering(DiaryWriter diary = {}, QObject *parent = nullptr);

    // The page's items in their order, and its printed page numbers for the diary.
    void setPage(std::vector<SentenceRow> rows, const QString &firstPage, const QString &lastPage);
    // Ignore-case mode (忽略大写).
    void setIgnoreCase(bool ignore) { m_ignoreCase = ignore; }
    bool ignoreCase() const { return m_ignoreCase; }

    // Writes the opening lines of the diary ("开始测试（排序），第3页～第4页").
    void writeOpening() const;
    // A new opening: the counters and the used list start again, the tallies go on.
    bool start() override;
    // Picks the next sentence at random; false when none is left.
    bool nextQuestion() override;
    // Judges the sentence box's text; once the sentence was answered right, nothing more.
    void checkAnswer(const QString &built) override;
    // The hinted word for the sentence box's text; none when nothing fits or the start is
    // wrong (hintFor() tells the two apart).
    std::optional<QString> hint(const QString &built) override;
    Hint hintFor(const QString &built);

    // The word list (lstWord): filled anew in a random order, an entry taken out when it
    // is clicked into the box, a word put back at the end by 撤销.
    const QStringList &entries() const { return m_entries; }
    const QStringList &fillEntries();
    QString takeEntry(int index);
    void returnEntry(const QString &word) { m_entries << word; }

    // The word list of the current sentence in a new random order.
    QStringList shuffledEntries() const;
    // Writes "需要排序…：" for the current sentence in the present mode.
    void writeAsked() const;

    bool hasCurrent() const { return m_current >= 0; }
    const SentenceRow &current() const { return m_rows[static_cast<size_t>(m_current)]; }
    bool lastAnswerRight() const { return m_lastRight; }
    bool done() const { return m_done; }
    // Positions asked since the opening: "|4||2|".
    QString usedList() const { return m_used; }
    // The summary written when the drill closes.
    QString summaryLine() const;
    // Writes the summary and the closing rule; emits finished().
    void close();

    // The tokens of a sentence: split at every single space; in ignore-case mode lower-cased
    // with a trailing mark that is not a letter a to z split off as a token of its own.
    static QStringList tokens(const QString &english, bool ignoreCase);
    // A clicked word goes into the box: the box afterwards, caret at its end.
    static QString insertWord(const BoxState &box, const QString &word);
    // 撤销 on the box.
    static TakeBack takeBack(const BoxState &box);
    // The hint for a box and a list: the first entry that continues the answer, compared
    // without spaces and letter case; WrongStart when the box does not begin the answer.
    static Hint findHint(const QString &built, const QString &answer, const QStringList &entries);
    // Whether the built sentence is the answer.
    static bool matches(const QString &built, const QString &answer, bool ignoreCase);
    // Every pair of spaces made one (one pass), spaces cut from both ends.
    static QString tidy(const QString &text);

private:
    std::vector<SentenceRow> m_rows; // the page's items in their order
    QString m_firstPage;             // 起始页数 of the page, for the diary
    QString m_lastPage;              // 结束页数
    bool m_ignoreCase = true;        // imgHuLueDaXie
    QString m_used;                  // used list: positions asked since the opening
    int m_current = -1;              // index of the sentence asked, -1 for none
    QStringList m_entries;           // the word list as lstWord shows it
    int m_rightTally = 0;            // right answers for the success sound; lives with the drill
    int m_wrongTally = 0;            // wrong answers for the failure sound; lives with the drill
    bool m_lastRight = false;        // the last confirmation was right
    bool m_answeredRight = false;    // the sentence asked now was answered right
    bool m_done = false;             // no sentence was left
};

} // namespace korvana::drills
