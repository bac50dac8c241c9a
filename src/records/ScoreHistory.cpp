#include "records/ScoreHistory.h"

#include "records/StudyRecords.h"
#include "records/ViewerRules.h"

#include <QRegularExpression>

namespace korvana::records {

QString TestKindName(TestKind kind)
{
    switch (kind) {
    case TestKind::Listening:
        return QStringLiteral("听力");
    case TestKind::Recognition:
        return QStringLiteral("认知");
    case TestKind::WordDrill:
        return QStringLiteral("单词");
    case TestKind::SentenceDrill:
        return QStringLiteral("排序");
    }
    return {};
}

std::optional<TestScore> SummaryLineParser::parseRecordText(const QString &text)
{
    // The status, the totals and the score end the line; the page range and the counts
    // in between differ between the tests and are not needed here.
    static const QRegularExpression summary(
        QStringLiteral("^停止测试（(听力|认知|单词|排序)）[,，](全部完成|没有全部完成)。.*分数：(-?\\d{1,6})%$"));
    const QRegularExpressionMatch m = summary.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    TestScore score;
    for (TestKind kind : kTestKinds)
        if (TestKindName(kind) == m.captured(1))
            score.kind = kind;
    score.complete = m.captured(2) == QStringLiteral("全部完成");
    score.percent = m.captured(3).toInt();
    return score;
}

DayScores SummaryLineParser::parseDay(const QDate &day, const QString &displayText)
{
    // A displayed line: the line number right-aligned in five places, a blank, then either
    // the record ("◆", "HH:MM:SS", a blank, the text) or the notice of a failed line.
    static const QRegularExpression shown(QStringLiteral("^ *\\d+ (.*)$"));
    static const QRegularExpression record(QStringLiteral("^◆(\\d\\d:\\d\\d:\\d\\d) (.*)$"));
    DayScores out;
    out.day = day;
    for (const QString &line : displayText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = shown.match(line);
        if (!m.hasMatch())
            continue;
        const QString body = m.captured(1);
        if (body == mdlFileBinText::kTamperedLine) {
            ++out.tamperedLines;
            continue;
        }
        const QRegularExpressionMatch r = record.match(body);
        if (!r.hasMatch())
            continue;
        if (std::optional<TestScore> score = parseRecordText(r.captured(2))) {
            score->time = QTime::fromString(r.captured(1), QStringLiteral("HH:mm:ss"));
            out.scores.append(*score);
        }
    }
    return out;
}

QVector<DayScores> ReadScoreHistory(const QStringList &dayEntries)
{
    QVector<DayScores> days;
    for (const QString &entry : dayEntries) {
        const QString day = DayOfListEntry(entry);
        const QString text = mdlFileBinText::ReadDayRecords(day + QStringLiteral(".txt"));
        DayScores scores = SummaryLineParser::parseDay(QDate::fromString(day, QStringLiteral("yyyy_MM_dd")), text);
        if (!scores.scores.isEmpty() || scores.tamperedLines > 0)
            days.append(scores);
    }
    return days;
}

} // namespace korvana::records
