#pragma once
// The back end every drill shares: it starts a run of questions, moves to the next
// question, judges an answer and gives a hint, and tells its window what happened through
// three signals. The counts, sounds, score and diary lines go through the one answer back
// end of the tests and drills (ExerciseFeedback). A drill runs without a window: its
// window only wires controls to these calls and signals.

#include "records/ExerciseFeedback.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace korvana::drills {

// Where a drill writes its diary lines; the study diary unless a test listens instead.
using DiaryWriter = std::function<void(const QString &line)>;

class DrillBackEnd : public QObject
{
    Q_OBJECT
public:
    explicit DrillBackEnd(DiaryWriter diary, QObject *parent = nullptr)
        : QObject(parent),
          m_diary(diary ? std::move(diary) : DiaryWriter([](const QString &line) { records::ExerciseFeedback::write(line); }))
    {
    }

    // Begins a run of questions and asks the first; false when there is none.
    virtual bool start() = 0;
    // Asks the next question; false when none is left.
    virtual bool nextQuestion() = 0;
    // Judges an answer; emits right() or wrongRetry() when it was judged.
    virtual void checkAnswer(const QString &answer) = 0;
    // A hint for the current question, given what the pupil has put together so far;
    // none when there is nothing to hint.
    virtual std::optional<QString> hint(const QString &answerSoFar) = 0;

    // The counters with their captions, the score and the diary texts.
    const records::ExerciseFeedback &feedback() const { return m_feedback; }

signals:
    // A right answer; `sound` is the success sound to play ("连续答对k.wav").
    void right(const QString &sound);
    // A wrong answer; the pupil tries again. `sound` is the failure sound ("连续答错k.wav").
    void wrongRetry(const QString &sound);
    // Every question has been answered; `summary` is the diary's closing line.
    void finished(const QString &summary);

protected:
    void writeDiary(const QString &line) const { m_diary(line); }
    // Each line a record of its own.
    void writeDiary(const QStringList &lines) const
    {
        for (const QString &line : lines)
            m_diary(line);
    }

    records::ExerciseFeedback m_feedback{records::ExerciseFeedback::drillTexts()}; // counters 答对/答错/共/提示

private:
    DiaryWriter m_diary; // receives the diary lines
};

} // namespace korvana::drills
