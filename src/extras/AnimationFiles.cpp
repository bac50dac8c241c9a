/*
 * Lists the extensionless files of a folder in sorted order, reads and deciphers one animation
 * whole in memory, and keeps one cleanup object per host whose one-second timer deletes a pending
 * video file. LeftoverVideoCleanup::of finds or creates that object, windowClosed arms it, and
 * each tick retries the removal until the file is gone, then stops.
 */
#include "extras/AnimationFiles.h"

#include "content/mdlDesA.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace korvana::extras {

QStringList AnimationNames(const QString &folder)
{
    QStringList names;
    // Only regular files whose suffix is empty are kept; for example "a.swf" is skipped while
    // "lesson1" stays.
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files))
        if (f.suffix().isEmpty())
            names << f.fileName();
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray DecipherAnimation(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray sealed = file.readAll();
    // A file that is empty or cannot be read gives an empty result before any decipher is
    // attempted.
    if (sealed.isEmpty())
        return {};
    // Deciphered in place: a large movie is held once, not twice.
    return mdlDesA::CipherProtectedBytes(std::move(sealed), mdlDesA::AnimationKeyHex(), 0, mdlDesA::kAnimationSizeFactor);
}

LeftoverVideoCleanup::LeftoverVideoCleanup(QObject *parent)
    : QObject(parent)
{
    m_timer.setObjectName(QStringLiteral("tmrDongHuaYingPian"));
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &LeftoverVideoCleanup::tmrDongHuaYingPian_Timer);
}

LeftoverVideoCleanup &LeftoverVideoCleanup::of(QObject *host)
{
    QObject *owner = host ? host : QCoreApplication::instance();
    // Only direct children are searched, so repeated calls return the same cleanup; a new one is
    // parented to the owner, which deletes it.
    if (auto *found = owner->findChild<LeftoverVideoCleanup *>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new LeftoverVideoCleanup(owner);
}

void LeftoverVideoCleanup::windowClosed(const QString &videoFile)
{
    m_file = videoFile;
    m_timer.start();
}

void LeftoverVideoCleanup::tmrDongHuaYingPian_Timer()
{
    if (m_file.isEmpty()) {
        m_timer.stop();
        return;
    }
    if (QFileInfo::exists(m_file))
        QFile::remove(m_file);
    // The path is cleared only once the file is really gone, so the next tick stops the timer.
    if (!QFileInfo::exists(m_file))
        m_file.clear();
}

} // namespace korvana::extras
