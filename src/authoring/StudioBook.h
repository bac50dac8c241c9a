#pragma once
// The book a teacher edits in the studio: its pages, each page's items in reading order and
// its audio tracks, read from and written to a manifest folder (manifest.json and the files
// it names, the format korvana-book build reads and export writes).

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace korvana::authoring {

// Twips a pixel of a page picture: the reader spreads a page's picture over the page's
// extent, so a picture's pixel is 15 twips when the extent is 15 times its size.
inline constexpr int kTwipsPerPixel = 15;

inline const QString kPlayAction = QStringLiteral("播放录音");
inline const QString kJumpAction = QStringLiteral("跳转书页");

struct StudioItem
{
    int id = 0;                // ID, unique in the book
    QRect rect;                // 坐标左, 坐标上, 坐标宽, 坐标高: on the page, twips
    double start = 0, end = 0; // 音频起点, 音频终点: the stretch of the page's track, seconds
    QString english;           // 英文 (empty: none)
    QString chinese;           // 中文描述 (empty: none)
    QString action = kPlayAction; // 点击执行
    int jumpPage = 0;          // 跳转页数: printed page number a jump goes to
    int group = 0;             // 关联序号: sentence group, 0 for none
    QString category;          // 项目类别 ("单词": a word)
    QString unit;              // 所属单元
    QString lesson;            // 所属课文
    QString listening;         // 听力考核 ("可以选择", "歌曲" or empty)
    bool operator==(const StudioItem &) const = default;
};

struct StudioPage
{
    QString key;          // 书页号
    QString picture;      // 书页图: file name relative to the folder
    QString trackKey;     // 单元音频号: the page's track, empty for none or its own audio
    QString ownAudio;     // 音频: the page's own audio file, relative
    int firstPage = 0;    // 起始页数
    int lastPage = 0;     // 结束页数
    QRect extent;         // 坐标左, 坐标上 and the right and bottom edges as width and height, twips
    QList<StudioItem> items; // in reading order
    bool operator==(const StudioPage &) const = default;
};

struct StudioTrack
{
    QString key;  // 单元音频号
    QString file; // 单元音频: relative file name
    bool operator==(const StudioTrack &) const = default;
};

struct StudioBook
{
    QList<StudioPage> pages;
    QList<StudioTrack> tracks;
    // Items of the manifest on no page of it, kept as they were read and written back, so
    // that opening and saving a book never drops them (the build names them as faults).
    QByteArray unplacedItems; // a JSON array
    bool operator==(const StudioBook &) const = default;

    // The audio file a page's stretches refer to, relative; empty when it has none.
    QString trackFileOf(int page) const;
    // One more than the largest item ID of the book.
    int nextItemId() const;
};

// Reads FOLDER/manifest.json. Lenient where a draft may be unfinished (the build checks it
// all); false with error set when the file is missing or not a manifest.
bool loadStudioBook(const QString &folder, StudioBook &out, QString &error);
// Writes FOLDER/manifest.json (through a temporary file, so a failed write keeps the old one).
bool saveStudioBook(const QString &folder, const StudioBook &book, QString &error);

// A proposal's rectangle in a picture's pixels as the item's rectangle in twips.
QRect pixelsToTwips(const QRect &pixels);
QRect twipsToPixels(const QRect &twips);

} // namespace korvana::authoring

#include "authoring/RegionProposer.h"
#include "authoring/StretchAligner.h"

namespace korvana::authoring {

// Region proposals as new items: rectangles in twips, English filled in, and a sentence that
// runs on to the next line made one sentence group with it (numbers from `firstGroup` on).
QList<StudioItem> itemsFromProposals(const QList<RegionProposal> &proposals, int firstGroup);

// The largest sentence group number on a page (0 when none).
int largestGroup(const StudioPage &page);

// The texts to align for a page's items, in reading order: each item's English.
QStringList alignmentTexts(const StudioPage &page);

// Stretches for the page's items from the aligned stretches of their texts: an item gets its
// own, and every item of a sentence group gets the group's whole stretch (from its first
// item's start to its last one's end), as the reader plays the group's first item's.
QList<QPair<double, double>> itemStretches(const StudioPage &page, const QList<Stretch> &aligned);

} // namespace korvana::authoring
