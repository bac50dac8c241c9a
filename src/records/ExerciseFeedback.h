#pragma once
// The one answer back end shared by the reader's listening and recognition tests and the
// two drills: the running counts of right and wrong answers and of hints with their
// counter captions ("3个选对", "共5个"), the feedback sound for each answer (the success
// sounds cycle 1, 2, 3 and the failure sounds 1, 2 with the running counts), the score
// with its rounding, and the diary lines every exercise writes.

#include <QString>
#include <QStringList>

#include <optional>

namespace korvana::records {

class ExerciseFeedback
{
public:
    // The fixed texts after the numbers of the counters, which differ between the tests
    // ("个选对", "次选错") and the drills ("个答对", "次答错").
    struct CounterTexts
    {
        QString right; // after the number of right answers
        QString wrong; // after the number of wrong answers
        QString hints = QStringLiteral("次提示");
    };
    static CounterTexts testTexts() { return {QStringLiteral("个选对"), QStringLiteral("次选错")}; }
    static CounterTexts drillTexts() { return {QStringLiteral("个答对"), QStringLiteral("次答错")}; }

    explicit ExerciseFeedback(CounterTexts texts) : m_texts(std::move(texts)) {}

    // Every count back to 0.
    void reset();
    // The number of questions the exercise may ask ("共N个").
    void setTotal(int total) { m_total = total; }
    // A right answer: counted; the name of the success sound to play ("连续答对k.wav").
    QString answeredRight();
    // A wrong answer: counted; the name of the failure sound to play ("连续答错k.wav").
    QString answeredWrong();
    void hintGiven() { ++m_hints; }
    // The hint counter alone back to 0 (the sentence drill counts hints per sentence).
    void resetHints() { m_hints = 0; }

    int right() const { return m_right; }
    int wrong() const { return m_wrong; }
    int hints() const { return m_hints; }
    int total() const { return m_total; }
    // Every question of the exercise answered right once.
    bool complete() const { return m_total != 0 && m_right == m_total; }

    QString rightCaption() const { return QString::number(m_right) + m_texts.right; }
    QString wrongCaption() const { return QString::number(m_wrong) + m_texts.wrong; }
    QString hintsCaption() const { return QString::number(m_hints) + m_texts.hints; }
    QString totalCaption() const { return QStringLiteral("共") + QString::number(m_total) + QStringLiteral("个"); }

    // The score as a whole percentage, "67%": (right - 0.3 x hints) / (right + wrong), or
    // right / (right + wrong) without the hints; it can be negative. None before any answer.
    std::optional<QString> score(bool countHints = true) const;
    // The ratio numerator / denominator as a whole percentage, "67%": the value times 100
    // with halves away from zero, computed exactly; "0%" for a denominator of 0.
    static QString percent(long long numerator, long long denominator);

    // The diary lines that open and close an exercise: 90 "-" and 90 "=".
    static QString openingRule() { return QString(90, QLatin1Char('-')); }
    static QString closingRule() { return QString(90, QLatin1Char('=')); }
    // The records that open an exercise: the rule of 90 "-", then "开始测试（单词），Unit 1"
    // (name 单词, what Unit 1); each is a record of its own.
    static QStringList openingLines(const QString &name, const QString &what);
    // The records that end an exercise: its summary, then the rule of 90 "=".
    static QStringList closingLines(const QString &summary) { return {summary, closingRule()}; }
    // "停止测试（听力）,全部完成。" or "…,没有全部完成。": how the exercise ended.
    QString endingText(const QString &name) const;
    // The page range of a summary: "第12页～第13页。".
    static QString pageRange(const QString &first, const QString &last);

    // Appends a line to today's diary.
    static void write(const QString &line);
    // Appends each line as a record of its own.
    static void write(const QStringList &lines);

private:
    CounterTexts m_texts; // the counters' fixed texts
    int m_right = 0;      // right answers so far (DaDuiShu)
    int m_wrong = 0;      // wrong answers so far (DaCuoShu)
    int m_hints = 0;      // hints given so far
    int m_total = 0;      // questions the exercise may ask
};

} // namespace korvana::records
