/*
 * Keeps one exercise's running counts and turns them into feedback. Each answer bumps its counter
 * and asks modBass for the sound name matching the new count. score derives a rounded percentage
 * from the counts. The static helpers build diary texts and hand each line to WriteStudyRecord.
 * reset must run before a new exercise, or the counts carry over from the last one.
 */
#include "records/ExerciseFeedback.h"

#include "audio/modBass.h"
#include "records/StudyRecords.h"


namespace korvana::records {

void ExerciseFeedback::reset()
{
    m_right = 0;
    m_wrong = 0;
    m_hints = 0;
    m_total = 0;
}

QString ExerciseFeedback::answeredRight()
{
    ++m_right;
    return modBass::FeedbackSoundName(true, m_right);
}

QString ExerciseFeedback::answeredWrong()
{
    ++m_wrong;
    return modBass::FeedbackSoundName(false, m_wrong);
}

QString ExerciseFeedback::percent(long long numerator, long long denominator)
{
    // A negative denominator is folded into the numerator so that the rounding below always
    // divides by a positive number; -1/-3 becomes 1/3.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    if (denominator == 0)
        return QStringLiteral("0%");
    // 100 x numerator / denominator to the nearest whole number, a half away from zero,
    // in whole numbers: a binary fraction would put some exact halves just below them.
    const long long magnitude = (200 * (numerator < 0 ? -numerator : numerator) + denominator) / (2 * denominator);
    // Worked case: 2/3 gives (400 + 3) / 6 = 67; -1/8 gives a magnitude of (200 + 8) / 16 = 13, so
    // "-13%".
    return QString::number(numerator < 0 ? -magnitude : magnitude) + QLatin1Char('%');
}

std::optional<QString> ExerciseFeedback::score(bool countHints) const
{
    // Widened before adding, so two large int counts cannot overflow.
    const long long answers = static_cast<long long>(m_right) + m_wrong;
    if (answers == 0)
        return std::nullopt;
    // (right - 0.3 x hints) / answers, in tenths so that it stays whole.
    const long long earnedTenths = 10LL * m_right - (countHints ? 3LL * m_hints : 0LL);
    // Worked case: 5 right, 2 wrong and 1 hint give 50 - 3 = 47 tenths over 70, and percent rounds
    // that to 67%.
    return percent(earnedTenths, 10 * answers);
}

QString ExerciseFeedback::endingText(const QString &name) const
{
    return QStringLiteral("停止测试（") + name
           + (complete() ? QStringLiteral("）,全部完成。") : QStringLiteral("）,没有全部完成。"));
}

QString ExerciseFeedback::pageRange(const QString &first, const QString &last)
{
    return QStringLiteral("第") + first + QStringLiteral("页～第") + last + QStringLiteral("页。");
}

QStringList ExerciseFeedback::openingLines(const QString &name, const QString &what)
{
    return {openingRule(), QStringLiteral("开始测试（") + name + QStringLiteral("），") + what};
}

void ExerciseFeedback::write(const QString &line)
{
    mdlFileBinText::WriteStudyRecord(line);
}

void ExerciseFeedback::write(const QStringList &lines)
{
    for (const QString &line : lines)
        write(line);
}

} // namespace korvana::records
