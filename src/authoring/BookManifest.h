#pragma once
// The JSON manifest from which korvana-book builds a content file: its reading, its checks
// and the content database made from it. The format is described in README.md.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace korvana::book {

struct ManifestPage
{
    QString key;        // 书页号
    qlonglong order = 0; // 顺序
    QString picture;    // 书页图: file
    QVariant unitAudioKey; // 单元音频号: text or null
    QString ownAudio;   // 音频: file or empty
    qlonglong firstPage = 0, lastPage = 0;
    qlonglong left = 0, top = 0, right = 0, bottom = 0;
};

struct ManifestItem
{
    QVariantList values; // one per itemFields(), in that order
};

struct ManifestAudio
{
    QString key;  // 单元音频号
    QString file; // 单元音频
};

struct Manifest
{
    std::vector<ManifestPage> pages;
    std::vector<ManifestItem> items;
    std::vector<ManifestAudio> audio;
};

// The fields of an item row, in table order.
const QStringList &itemFields();

// Reads and checks the manifest: every problem is appended to errors as one line that names
// its place. Files are resolved against the manifest's folder and checked for readability;
// pictures must load. Returns true when there is no problem.
bool readManifest(const QString &path, Manifest &out, QStringList &errors);

// Writes the content database (SQLCipher, content password) for a checked manifest.
bool writeContentDatabase(const Manifest &m, const QString &path, QString &error);

} // namespace korvana::book
