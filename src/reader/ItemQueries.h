#pragma once
// The one place that moves the cursors of the page and item sets for the reader. Callers
// get plain values (an item's ID, rectangle, stretch, texts, action, group; a page's key,
// extent and numbers), so no caller depends on which code moved a cursor last.

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace korvana::reader {

// What a click on an item does (点击执行).
enum class ItemAction { None, Play, Jump };

// One row of the item set (rsShuYeXiangMu), as values.
struct ItemInfo
{
    qlonglong id = 0;        // ID
    QString idText;          // ID as the region's tag carries it
    QString pageKey;         // 书页号
    QRectF rect;             // 坐标左, 坐标上, 坐标宽, 坐标高: page coordinates, twips
    float start = 0;         // 音频起点, seconds
    float end = 0;           // 音频终点, seconds
    bool hasStretch = false; // both ends of the stretch set and not 0
    QString english;         // 英文
    QString chinese;         // 中文描述
    QString listening;       // 听力考核: "歌曲" marks a song
    ItemAction action = ItemAction::None; // 点击执行
    double jumpTo = 0;       // 跳转页数: the printed page a jump item turns to
    double group = 0;        // 关联序号: sentence group, 0 for none

    // An item makes a region when it jumps, or when it has a stretch.
    bool makesRegion() const { return action == ItemAction::Jump || hasStretch; }
    bool isSong() const;
};

// The page row shown (rsShuYe), as values.
struct PageInfo
{
    QString key;                  // 书页号
    double left = 0;              // 坐标左
    double top = 0;               // 坐标上
    double right = 0;             // 坐标宽: the right edge in page coordinates
    double bottom = 0;            // 坐标高: the bottom edge
    std::optional<int> firstPage; // 起始页数: printed page number, none when null
    std::optional<int> lastPage;  // 结束页数

    // The page's extent in its own coordinates (坐标宽 - 坐标左 by 坐标高 - 坐标上).
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool carries(int printedPage) const { return firstPage == printedPage || lastPage == printedPage; }
};

namespace items {

// The item with this ID, found anywhere in the item set.
std::optional<ItemInfo> byId(const QString &idText);
// The items of a page in their order (顺序). The item set is left filtered to that page
// and sorted, as the reader keeps it.
std::vector<ItemInfo> ofPage(const QString &pageKey);
// The items of a sentence group in the set's present order; none for group 0.
std::vector<ItemInfo> ofGroup(double group);
// The item whose stretch is played for this one: the first of its sentence group, or itself.
ItemInfo stretchSource(const ItemInfo &item);

} // namespace items

namespace pages {

// The page at the cursor of the page set; none before the first or after the last row.
std::optional<PageInfo> current();
// The row of a page and its picture.
std::optional<PageInfo> find(const QString &key);
QByteArray picture();
// Moves to the first page that starts with the printed page n, else the first that ends
// with it; when none does the cursor stays where it was. The key of the page found.
std::optional<QString> moveToPrintedPage(int n);
// Moves one row back (-1) or on (+1) when there is such a row; the key of the page then.
std::optional<QString> step(int direction);
// The design extent of the book: the first page's width and height in its own coordinates.
QSizeF designExtent();

// A page's key and picture bytes, read for the prefetch without moving the cursor.
struct PageBytes
{
    QString key;        // 书页号
    QByteArray picture; // 书页图
};
// The row before (-1) or after (+1) the shown one; none at either end.
std::optional<PageBytes> peekNeighbour(int direction);
// The page a jump to printed page n would show (as moveToPrintedPage finds it).
std::optional<PageBytes> peekPrintedPage(int n);

} // namespace pages

// A number field of the book: nulls and values that are not numbers read as 0.
double bookNumber(const QVariant &v);
// A text field of the book: nulls read as the empty text.
QString bookText(const QVariant &v);

} // namespace korvana::reader
