#pragma once
// Shared pieces of the fuzz targets: a quiet Qt, a private scratch folder, and a check that
// stops the run (a finding) when a property of the code under test does not hold.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace korvana::fuzz {

// Drops Qt's log messages (refused criteria and the like are expected by the thousand).
void quietQt();
// A folder of this process for files the target writes; it lives until the process ends.
QString scratchFolder();
// Writes bytes to a file in the scratch folder and returns its path.
QString scratchFile(const QString &name, const QByteArray &bytes);
// Ends the run with a message when `holds` is false.
void require(bool holds, const char *what);

inline QByteArray bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

} // namespace korvana::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
