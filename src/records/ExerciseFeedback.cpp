#include "records/ExerciseFeedback.h"

#include "audio/modBass.h"
#include "records/StudyRecords.h"

#include <cmath>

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

QString ExerciseFeedback::percent(double ratio)
{
    return QString::number(static_cast<long long>(std::llround(ratio * 100))) + QLatin1Char('%');
}

std::optional<QString> ExerciseFeedback::score(bool countHints) const
{
    const int answers = m_right + m_wrong;
    if (answers == 0)
        return std::nullopt;
    const double earned = m_right - (countHints ? 0.3 * m_hints : 0.0);
    return percent(earned / answers);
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

void ExerciseFeedback::write(const QString &line)
{
    mdlFileBinText::WriteStudyRecord(line);
}

} // namespace korvana::records
