/*
 * Reads, writes and appends whole files, turning QString text into code page 936 bytes on the way
 * out and back into QString on the way in. Each function opens its own QFile, which closes when
 * the function returns. AppendTextFile is the only one that also pushes the bytes to the disk
 * before it reports success.
 */
#include "content/FileBinText.h"

#include "content/CodePage936.h"

#include <QFile>

#include <unistd.h>

namespace mdlFileBinText {
namespace {

bool writeAll(QFile &file, const QByteArray &bytes)
{
    // A short write, or -1 on error, counts as failure, and the caller gets false.
    return file.write(bytes) == bytes.size();
}

} // namespace

bool AppendBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return writeAll(file, bytes);
}

QString ReadTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return korvana::cp936::decode(file.readAll());
}

bool WriteTextFile(const QString &path, const QString &text)
{
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return writeAll(file, korvana::cp936::encode(text));
}

bool AppendTextFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // flush hands Qt's buffer to the kernel, and fdatasync then pushes it on to the disk.
    if (!writeAll(file, korvana::cp936::encode(text)) || !file.flush())
        return false;
    // The diary relies on this: a record survives a crash or power cut right after.
    return ::fdatasync(file.handle()) == 0;
}

} // namespace mdlFileBinText
