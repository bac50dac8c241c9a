#pragma once
// The study diary for parents: one protected text file a day in "xuexijilu" beside the
// executable. Every record is one line: "◆", the time, a blank, the text, "[]" and a
// checksum of what precedes "[]", enciphered under a key made from the day and written as
// upper-case hexadecimal. A changed line fails its check when the day is read back.

#include <QString>

namespace mdlFileBinText {

inline const QString kRecordFolder = QStringLiteral("xuexijilu");
inline const QString kInfoFileName = QStringLiteral("!学习记录文件夹.txt");
inline const QString kInfoText = QStringLiteral("方便家长查看学习记录，每天一个文件。");
inline const QString kTamperedLine = QStringLiteral("出错：这里有一条记录被人为更改过！");
inline const QString kNoRecords = QStringLiteral("没有记录");

// The study day "YYYY_MM_DD", fixed at start-up (on first use if FixStudyDay was not
// called), so a session past midnight keeps writing to the day it began.
QString StudyDay();
// Takes the day from the program clock now.
void FixStudyDay();

// Appends one record for StudyDay(). Failures are silent; a written record is on disk
// when this returns.
void WriteStudyRecord(const QString &text);

// The display text of a day's records from the bare file name ("2024_03_15.txt"), looked
// for in the diary folder and then beside the executable; "没有记录" when neither exists.
QString ReadDayRecords(const QString &fileName);
// The same for a record file at any path; the key comes from the day.
QString ReadDayRecordsFromFile(const QString &path, const QString &day);

// The sum of the text's code page 936 character codes, each a signed 16-bit value, as decimal.
QString RecordChecksum(const QString &text);

} // namespace mdlFileBinText
