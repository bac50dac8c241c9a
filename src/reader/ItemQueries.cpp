/*
 * Reads rows of the item set and page set into plain ItemInfo and PageInfo values, turning nulls
 * and non-finite numbers into 0 or empty text through bookNumber and bookText. The item queries
 * search or filter rsShuYeXiangMu and copy each matching row. The page queries move the cursor of
 * rsShuYe, and the peek variants return it to its earlier absolute position after reading. Every
 * query gives none or an empty result when its set is not open.
 */
#include "reader/ItemQueries.h"

#include "content/mdlDataBase.h"
#include "reader/ReaderRules.h"

#include <cmath>

namespace korvana::reader {
namespace {

using korvana::RecordSet;

RecordSet &itemSet()
{
    return mdlDataBase::rsShuYeXiangMu();
}

RecordSet &pageSet()
{
    return mdlDataBase::rsShuYe();
}

bool isSet(const QVariant &v)
{
    return v.isValid() && !v.isNull();
}

std::optional<int> printedPage(const QVariant &v)
{
    if (!isSet(v))
        return std::nullopt;
    // A null field gives none rather than bookNumber's 0, so PageInfo::carries never matches a
    // page whose printed number is unset.
    return roundHalfEven(bookNumber(v));
}

ItemInfo itemAtCursor(const RecordSet &set)
{
    ItemInfo i;
    i.idText = bookText(set.value(QStringLiteral("ID")));
    // The cast cuts the numeric ID toward zero; idText keeps the field's own text for use in find
    // criteria.
    i.id = static_cast<qlonglong>(bookNumber(set.value(QStringLiteral("ID"))));
    i.pageKey = bookText(set.value(QStringLiteral("书页号")));
    i.rect = QRectF(bookNumber(set.value(QStringLiteral("坐标左"))), bookNumber(set.value(QStringLiteral("坐标上"))),
                    bookNumber(set.value(QStringLiteral("坐标宽"))), bookNumber(set.value(QStringLiteral("坐标高"))));
    const QVariant start = set.value(QStringLiteral("音频起点"));
    const QVariant end = set.value(QStringLiteral("音频终点"));
    i.start = static_cast<float>(bookNumber(start));
    i.end = static_cast<float>(bookNumber(end));
    // A stretch needs both ends present and nonzero, so a stretch starting at exactly 0 seconds
    // counts as no stretch.
    i.hasStretch = isSet(start) && isSet(end) && bookNumber(start) != 0 && bookNumber(end) != 0;
    i.english = bookText(set.value(QStringLiteral("英文")));
    i.chinese = bookText(set.value(QStringLiteral("中文描述")));
    i.listening = bookText(set.value(QStringLiteral("听力考核")));
    const QString action = bookText(set.value(QStringLiteral("点击执行")));
    // Any other 点击执行 text, including empty, leaves the action None.
    if (action == QStringLiteral("播放录音"))
        i.action = ItemAction::Play;
    else if (action == QStringLiteral("跳转书页"))
        i.action = ItemAction::Jump;
    i.jumpTo = bookNumber(set.value(QStringLiteral("跳转页数")));
    i.group = bookNumber(set.value(QStringLiteral("关联序号")));
    return i;
}

PageInfo pageAtCursor(const RecordSet &set)
{
    PageInfo p;
    p.key = bookText(set.value(QStringLiteral("书页号")));
    p.left = bookNumber(set.value(QStringLiteral("坐标左")));
    p.top = bookNumber(set.value(QStringLiteral("坐标上")));
    p.right = bookNumber(set.value(QStringLiteral("坐标宽")));
    p.bottom = bookNumber(set.value(QStringLiteral("坐标高")));
    p.firstPage = printedPage(set.value(QStringLiteral("起始页数")));
    p.lastPage = printedPage(set.value(QStringLiteral("结束页数")));
    return p;
}

bool onRow(const RecordSet &set)
{
    return set.isOpen() && !set.eof() && !set.bof();
}

} // namespace

double bookNumber(const QVariant &v)
{
    if (!isSet(v))
        return 0;
    const double d = v.toDouble();
    return std::isfinite(d) ? d : 0;
}

QString bookText(const QVariant &v)
{
    return isSet(v) ? v.toString() : QString();
}

bool ItemInfo::isSong() const
{
    return listening == QStringLiteral("歌曲");
}

namespace items {

std::optional<ItemInfo> byId(const QString &idText)
{
    RecordSet &set = itemSet();
    // The search always starts from the first row, so wherever the cursor stood before cannot hide
    // the item.
    if (idText.isEmpty() || !set.isOpen())
        return std::nullopt;
    set.moveFirst();
    if (!set.find(QStringLiteral("ID=") + idText))
        return std::nullopt;
    return itemAtCursor(set);
}

std::vector<ItemInfo> ofPage(const QString &pageKey)
{
    std::vector<ItemInfo> out;
    RecordSet &set = itemSet();
    if (!set.isOpen())
        return out;
    set.setFilter(QStringLiteral("书页号 = ") + RecordSet::textLiteral(pageKey));
    set.setSort(QStringLiteral("顺序"));
    for (set.moveFirst(); !set.eof(); set.moveNext())
        out.push_back(itemAtCursor(set));
    return out;
}

std::vector<ItemInfo> ofGroup(double group)
{
    std::vector<ItemInfo> out;
    RecordSet &set = itemSet();
    if (group == 0 || !set.isOpen())
        return out;
    const QString criterion = QStringLiteral("关联序号 =") + RecordSet::numberLiteral(group);
    set.moveFirst();
    // Each find searches onward from the cursor, and moveNext steps past the row just taken so it
    // is not found again; the loop ends when find fails or the set reaches eof.
    while (!set.eof() && set.find(criterion)) {
        out.push_back(itemAtCursor(set));
        set.moveNext();
    }
    return out;
}

ItemInfo stretchSource(const ItemInfo &item)
{
    const std::vector<ItemInfo> group = ofGroup(item.group);
    // An item with group 0, or whose group finds no rows, is its own source; otherwise the first
    // row in the set's present order is.
    return group.empty() ? item : group.front();
}

} // namespace items

namespace pages {

std::optional<PageInfo> current()
{
    if (!onRow(pageSet()))
        return std::nullopt;
    return pageAtCursor(pageSet());
}

std::optional<PageInfo> find(const QString &key)
{
    RecordSet &set = pageSet();
    if (!set.isOpen())
        return std::nullopt;
    set.moveFirst();
    // The find result is not checked: current() reads whatever row find leaves the cursor on.
    set.find(QStringLiteral("书页号=") + RecordSet::textLiteral(key));
    return current();
}

QByteArray picture()
{
    const QVariant blob = pageSet().value(QStringLiteral("书页图"));
    return isSet(blob) ? blob.toByteArray() : QByteArray();
}

std::optional<QString> moveToPrintedPage(int n)
{
    RecordSet &set = pageSet();
    if (!set.isOpen())
        return std::nullopt;
    const int before = set.absolutePosition();
    const QString number = RecordSet::numberLiteral(n);
    set.moveFirst();
    if (!set.find(QStringLiteral("起始页数=") + number)) {
        set.moveFirst();
        if (!set.find(QStringLiteral("结束页数=") + number)) {
            // Neither number matched, so the cursor goes back and the shown page stays current.
            set.setAbsolutePosition(before);
            return std::nullopt;
        }
    }
    return pageAtCursor(set).key;
}

std::optional<QString> step(int direction)
{
    RecordSet &set = pageSet();
    if (!set.isOpen())
        return std::nullopt;
    const int position = set.absolutePosition();
    // Positions count from 1: a step back needs position 2 or more, a step on needs a position
    // below recordCount, and at either end nothing moves and none is returned.
    if (direction < 0 && position >= 2)
        set.movePrevious();
    else if (direction > 0 && position >= 1 && position < set.recordCount())
        set.moveNext();
    else
        return std::nullopt;
    return pageAtCursor(set).key;
}

QSizeF designExtent()
{
    RecordSet &set = pageSet();
    if (!set.isOpen())
        return {};
    set.moveFirst();
    const std::optional<PageInfo> first = current();
    return first ? QSizeF(first->width(), first->height()) : QSizeF();
}

namespace {

// Runs a move of the page set and reads the row it lands on, then puts the cursor back
// where it was; none when the cursor is on no row or the move found nothing.
template <class Move> std::optional<PageBytes> peek(Move move)
{
    RecordSet &set = pageSet();
    if (!set.isOpen() || !onRow(set))
        return std::nullopt;
    const int before = set.absolutePosition();
    std::optional<PageBytes> out;
    // A move that reports failure or lands off a row gives none; the position is restored either
    // way.
    if (move(set) && onRow(set))
        out = PageBytes{pageAtCursor(set).key, picture()};
    set.setAbsolutePosition(before);
    return out;
}

} // namespace

std::optional<PageBytes> peekNeighbour(int direction)
{
    return peek([direction](RecordSet &set) {
        // Always reports success; onRow in peek then rejects a step past either end.
        direction < 0 ? set.movePrevious() : set.moveNext();
        return true;
    });
}

std::optional<PageBytes> peekPrintedPage(int n)
{
    // moveToPrintedPage moves pageSet itself, the same set peek saved, so peek restores the cursor
    // afterwards even on a match.
    return peek([n](RecordSet &) { return moveToPrintedPage(n).has_value(); });
}

} // namespace pages
} // namespace korvana::reader
