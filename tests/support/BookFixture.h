#pragma once
// Small content and correction databases for tests, written with the real schema.

#include <QString>
#include <QVariant>

#include <vector>

namespace korvana::test {

struct PageRow
{
    QString key;
    int order = 0;
    QVariant picture = QByteArray("not a picture");
    QVariant unitAudioKey;  // null: the page's own audio or none
    QVariant ownAudio;      // null: none
    QVariant firstPage = 0; // 起始页数; null: no printed number
    QVariant lastPage = 0;  // 结束页数
    int left = 0, top = 0, right = 12000, bottom = 16000;
};

struct ItemRow
{
    qlonglong id = 0;
    QString page;
    QVariant order = 0;
    QVariant left = 100, top = 200, width = 300, height = 400;
    QVariant start = 1.0, end = 2.0;
    QVariant english = QStringLiteral("Hello.");
    QVariant chinese = QStringLiteral("你好。");
    QVariant action = QStringLiteral("播放录音");
    QVariant jumpTo = 0;
    QVariant group;
    QVariant category = QString(), unit = QString(), lesson = QString(), listening = QString();
};

struct AudioRow
{
    QString key;
    QVariant bytes = QByteArray("ID3 fake audio");
};

struct CorrectionRow
{
    QVariant id;
    QVariant page;
    QVariant english, chinese;
    QVariant left = 0, top = 0, width = 0, height = 0, start = 0.0, end = 0.0;
};

// Writes a content database (unprotected, keyed with the content password). Tables named in
// skipTables are left out. Returns false on failure.
bool writeContentDatabase(const QString &path, const std::vector<PageRow> &pages, const std::vector<ItemRow> &items,
                          const std::vector<AudioRow> &audio, const QStringList &skipTables = {});

// Writes korvana.xue with these rows (keyed with the corrections password unless another is given).
bool writeCorrections(const QString &path, const std::vector<CorrectionRow> &rows, const QByteArray &password = {});

// A file of the given bytes.
bool writeFile(const QString &path, const QByteArray &bytes);

// n bytes of noise, the same for the same seed.
QByteArray randomBytes(qint64 n, quint32 seed);

} // namespace korvana::test
