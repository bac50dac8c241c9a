#pragma once
// Whole-file helpers. Texts are stored in code page 936.

#include <QByteArray>
#include <QString>

namespace mdlFileBinText {

// Writes the bytes at the end of the file, creating it when missing. False on failure.
bool AppendBytes(const QString &path, const QByteArray &bytes);

// The whole file as text; empty when the file is missing or empty.
QString ReadTextFile(const QString &path);
// Deletes the file if it exists, then writes the text.
bool WriteTextFile(const QString &path, const QString &text);
// Appends the text, creating the file when missing; the bytes are on disk when it returns.
bool AppendTextFile(const QString &path, const QString &text);

} // namespace mdlFileBinText
