#pragma once
// The rules of the record viewer that decide something, apart from its window: which files
// make the list of days, which day each day button shows, how the date label reads, and
// whether the list of days fits in the side panel.

#include <QString>
#include <QStringList>

namespace korvana::records {

// The list of days from the record files in `folder`: of each "*.txt" file name the first
// ten characters with "_" written as "-", when that is a valid date ("2024_03_15x.txt"
// gives 2024-03-15), oldest first. Other files, such as the information file, are left
// out, and a day given by two files is listed once.
QStringList RecordDayList(const QString &folder);

// A day "YYYY_MM_DD" moved by `days`; an unreadable day stays as it is.
QString StepDay(const QString &day, int days);
// The list's entry for a day and back: "2024-03-15" <-> "2024_03_15".
QString DayOfListEntry(const QString &entry);
QString ListEntryOfDay(const QString &day);

// The date label lblDay for a day "YYYY_MM_DD": "2024年", a line break, "03月15日".
QString DayLabel(const QString &day);

// The list's height in twips when it fills the side panel from `listTop` down, or -1
// when less than 600 twips are left and the list is hidden.
int ListHeightInPanel(int panelHeight, int listTop);

inline constexpr int kMinimumListHeight = 600; // twips

} // namespace korvana::records
