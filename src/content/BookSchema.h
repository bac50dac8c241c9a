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

// Creates the three tables of a content database.
bool createContentTables(SqlCipherDb &db);
// Creates the one table of a correction database.
bool createCorrectionTables(SqlCipherDb &db);

// Creates (or replaces) an empty correction database at path, keyed with its password.
bool createCorrectionDatabase(const QString &path, QString *error = nullptr);

} // namespace schema
} // namespace korvana
