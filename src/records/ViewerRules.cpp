/*
 * Pure helpers that turn diary file names into the viewer's list of days, step between days,
 * format the date label and size the day list. Days travel as "YYYY_MM_DD" in file names and the
 * label, and as "YYYY-MM-DD" in the list; DayOfListEntry and ListEntryOfDay convert between the
 * two.
 */
#include "records/ViewerRules.h"

#include <QDate>
#include <QDir>

namespace korvana::records {
namespace {

const QString kDayFormat = QStringLiteral("yyyy_MM_dd");

} // namespace

QStringList RecordDayList(const QString &folder)
{
    QStringList days;
    if (folder.isEmpty()) // no diary folder: none, not the working folder's files
        return days;
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        // "2024-03-15.txt" and "2024_03_15.txt" both give the entry 2024-03-15, so the contains
        // check keeps only the first; a name shorter than ten characters gives a short entry that
        // fails the date check.
        const QString entry = ListEntryOfDay(name.left(10));
        if (QDate::fromString(entry, QStringLiteral("yyyy-MM-dd")).isValid() && !days.contains(entry))
            days.append(entry);
    }
    // A name written with "-" sorts before one with "_": order by the day itself.
    days.sort();
    return days;
}

QString StepDay(const QString &day, int days)
{
    const QDate date = QDate::fromString(day, kDayFormat);
    // Stepping crosses month and year ends: "2024_02_28" moved by 2 gives "2024_03_01".
    return date.isValid() ? date.addDays(days).toString(kDayFormat) : day;
}

QString DayOfListEntry(const QString &entry)
{
    return QString(entry).replace(QLatin1Char('-'), QLatin1Char('_'));
}

QString ListEntryOfDay(const QString &day)
{
    return QString(day).replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString DayLabel(const QString &day)
{
    return day.left(4) + QStringLiteral("年\n") + day.mid(5, 2) + QStringLiteral("月") + day.right(2)
           + QStringLiteral("日");
}

int ListHeightInPanel(int panelHeight, int listTop)
{
    const int height = panelHeight - listTop;
    // Exactly 600 twips left still shows the list.
    return height >= kMinimumListHeight ? height : -1;
}

} // namespace korvana::records
