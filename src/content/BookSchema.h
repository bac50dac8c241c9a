#pragma once
// The tables of the content database and of the correction database korvana.xue.

#include <QString>
#include <QStringList>

namespace korvana {

class SqlCipherDb;

namespace schema {

inline constexpr char kPages[] = "书页";
inline constexpr char kItems[] = "书页项目";
inline constexpr char kUnitAudio[] = "单元音频";

// Fields read as single precision (stretches in seconds).
QStringList singlePrecisionFields();

// The largest values a book may hold. `korvana-book build` refuses anything beyond them, and
// a load clamps values from elsewhere into them, so that the reader's pixel and timer
// arithmetic never overflows whatever a book file says.
// Coordinates (坐标左, 坐标上, 坐标宽, 坐标高 of pages and items), in twips: 10,000,000 twips
// are 666,666 pixels, far beyond any page picture.
inline constexpr double kMaxTwips = 10'000'000;
// Printed page numbers (起始页数, 结束页数, 跳转页数).
inline constexpr double kMaxPageNumber = 1'000'000;
// Stretch ends (音频起点, 音频终点), in seconds: about eleven days.
inline constexpr double kMaxSeconds = 1'000'000;

// Which of those limits applies to a field of the pages or the items; 0 for a field
// without one (keys, orders and group numbers are only compared, never computed with).
double limitOf(const QString &field);

// Creates the three tables of a content database.
bool createContentTables(SqlCipherDb &db);
// Creates the one table of a correction database.
bool createCorrectionTables(SqlCipherDb &db);

// Creates (or replaces) an empty correction database at path, keyed with its password.
bool createCorrectionDatabase(const QString &path, QString *error = nullptr);

} // namespace schema
} // namespace korvana
