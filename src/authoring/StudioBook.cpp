/*
 * Converts between manifest.json and the StudioBook structures, and builds items and stretches for
 * the editor. Loading sorts pages by their 顺序 value, attaches each item to the first page whose
 * 书页号 matches case-insensitively, and keeps the rest as raw JSON. Saving writes pages and items in
 * list order with 顺序 renumbered from 1, so a later load keeps that order. A page's 坐标宽 and 坐标高
 * hold its right and bottom edges in the file but width and height in memory, so loading subtracts
 * and saving adds.
 */
#include "authoring/StudioBook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace korvana::authoring {

namespace {

const QString kManifest = QStringLiteral("manifest.json");

QString key(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Rounds to the nearest int and clamps to ±2147483647; a missing, non-numeric or non-finite value
// gives 0. For example, 3.6 gives 4 and 1e12 gives 2147483647.
int whole(const QJsonObject &o, const char *name)
{
    const double d = o.value(key(name)).toDouble(0);
    return std::isfinite(d) ? static_cast<int>(std::clamp(std::round(d), -2147483647.0, 2147483647.0)) : 0;
}

QJsonValue textOrNull(const QString &s)
{
    // An empty string is written as null; reading null back with toString() gives an empty string
    // again.
    return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
}

StudioItem itemFrom(const QJsonObject &o)
{
    // Missing fields fall back to 0, an empty string or kPlayAction. 书页号 and 顺序 are not read,
    // because the item's page and its place in the page's list carry them.
    StudioItem it;
    it.id = whole(o, "ID");
    it.rect = QRect(whole(o, "坐标左"), whole(o, "坐标上"), whole(o, "坐标宽"), whole(o, "坐标高"));
    it.start = o.value(key("音频起点")).toDouble(0);
    it.end = o.value(key("音频终点")).toDouble(0);
    it.english = o.value(key("英文")).toString();
    it.chinese = o.value(key("中文描述")).toString();
    it.action = o.value(key("点击执行")).toString(kPlayAction);
    it.jumpPage = whole(o, "跳转页数");
    it.group = whole(o, "关联序号");
    it.category = o.value(key("项目类别")).toString();
    it.unit = o.value(key("所属单元")).toString();
    it.lesson = o.value(key("所属课文")).toString();
    it.listening = o.value(key("听力考核")).toString();
    return it;
}

// The page key and order come from the caller, not the item. A group of 0 is written as null,
// which whole() reads back as 0.
QJsonObject itemJson(const StudioItem &it, const QString &pageKey, int order)
{
    QJsonObject o;
    o.insert(key("ID"), it.id);
    o.insert(key("书页号"), pageKey);
    o.insert(key("顺序"), order);
    o.insert(key("坐标左"), it.rect.left());
    o.insert(key("坐标上"), it.rect.top());
    o.insert(key("坐标宽"), it.rect.width());
    o.insert(key("坐标高"), it.rect.height());
    o.insert(key("音频起点"), it.start);
    o.insert(key("音频终点"), it.end);
    o.insert(key("英文"), textOrNull(it.english));
    o.insert(key("中文描述"), textOrNull(it.chinese));
    o.insert(key("点击执行"), it.action.isEmpty() ? kPlayAction : it.action);
    o.insert(key("跳转页数"), it.jumpPage);
    o.insert(key("关联序号"), it.group == 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(it.group));
    o.insert(key("项目类别"), it.category);
    o.insert(key("所属单元"), it.unit);
    o.insert(key("所属课文"), it.lesson);
    o.insert(key("听力考核"), it.listening);
    return o;
}

} // namespace

QString StudioBook::trackFileOf(int page) const
{
    if (page < 0 || page >= pages.size())
        return {};
    const StudioPage &p = pages.at(page);
    // A page with a trackKey only uses the first track whose key matches case-insensitively; if
    // none matches, the result is empty and ownAudio is not consulted.
    if (!p.trackKey.isEmpty()) {
        for (const StudioTrack &t : tracks) {
            if (t.key.compare(p.trackKey, Qt::CaseInsensitive) == 0)
                return t.file;
        }
        return {};
    }
    return p.ownAudio;
}

int StudioBook::nextItemId() const
{
    int largest = 0;
    // IDs kept in the unplaced items count too, so a new ID never repeats one of them. An empty or
    // unparsable array adds nothing, and because largest starts at 0 an empty book gets 1.
    for (const QJsonValue &v : QJsonDocument::fromJson(unplacedItems).array())
        largest = std::max(largest, whole(v.toObject(), "ID"));
    for (const StudioPage &p : pages) {
        for (const StudioItem &it : p.items)
            largest = std::max(largest, it.id);
    }
    return largest + 1;
}

bool loadStudioBook(const QString &folder, StudioBook &out, QString &error)
{
    QFile f(QDir(folder).filePath(kManifest));
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read '%1': %2").arg(f.fileName(), f.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
    // This is false both for unparsable text and for a valid document whose root is an array; in
    // the second case parseError reports no error.
    if (!doc.isObject()) {
        error = QStringLiteral("'%1' is not a manifest: %2").arg(f.fileName(), parseError.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    StudioBook book;
    for (const QJsonValue &v : root.value(QStringLiteral("audio")).toArray()) {
        const QJsonObject o = v.toObject();
        book.tracks.append({o.value(key("单元音频号")).toString(), o.value(key("单元音频")).toString()});
    }
    // Pages in their 顺序, then each page's items in theirs (ties keep the file's order).
    struct Ordered
    {
        int order;
        int place;
        QJsonObject object;
    };
    QList<Ordered> pages;
    const QJsonArray pageArray = root.value(QStringLiteral("pages")).toArray();
    for (int i = 0; i < pageArray.size(); ++i) {
        const QJsonObject o = pageArray.at(i).toObject();
        // A page without 顺序 takes its one-based position. Ties keep file order through
        // stable_sort: values 2, (none at index 1, so 2), 1 give the order third, first, second.
        pages.append({o.contains(key("顺序")) ? whole(o, "顺序") : i + 1, i, o});
    }
    std::stable_sort(pages.begin(), pages.end(), [](const Ordered &a, const Ordered &b) { return a.order < b.order; });
    for (const Ordered &op : pages) {
        const QJsonObject &o = op.object;
        StudioPage p;
        p.key = o.value(key("书页号")).toString();
        p.picture = o.value(key("书页图")).toString();
        p.trackKey = o.value(key("单元音频号")).toString();
        p.ownAudio = o.value(key("音频")).toString();
        p.firstPage = whole(o, "起始页数");
        p.lastPage = whole(o, "结束页数");
        // The file's 坐标宽 and 坐标高 are right and bottom edges. For example, 坐标左 100 and 坐标宽 1600
        // give a width of 1500.
        p.extent = QRect(whole(o, "坐标左"), whole(o, "坐标上"), whole(o, "坐标宽") - whole(o, "坐标左"),
                         whole(o, "坐标高") - whole(o, "坐标上"));
        book.pages.append(p);
    }
    QList<QList<Ordered>> itemsOfPage(book.pages.size());
    const QJsonArray itemArray = root.value(QStringLiteral("items")).toArray();
    QJsonArray unplaced;
    for (int i = 0; i < itemArray.size(); ++i) {
        const QJsonObject o = itemArray.at(i).toObject();
        const QString pageKey = o.value(key("书页号")).toString();
        bool placed = false;
        // If two pages share a key that matches case-insensitively, the first one in sorted order
        // takes the item.
        for (int p = 0; p < book.pages.size() && !placed; ++p) {
            if (book.pages.at(p).key.compare(pageKey, Qt::CaseInsensitive) == 0) {
                // An item without 顺序 is numbered by how many items this page has collected so far,
                // including those with an explicit 顺序.
                itemsOfPage[p].append({o.contains(key("顺序")) ? whole(o, "顺序") : static_cast<int>(itemsOfPage[p].size()) + 1, i, o});
                placed = true;
            }
        }
        if (!placed)
            unplaced.append(itemArray.at(i));
    }
    if (!unplaced.isEmpty())
        book.unplacedItems = QJsonDocument(unplaced).toJson(QJsonDocument::Compact);
    for (int p = 0; p < book.pages.size(); ++p) {
        auto &list = itemsOfPage[p];
        std::stable_sort(list.begin(), list.end(), [](const Ordered &a, const Ordered &b) { return a.order < b.order; });
        for (const Ordered &oi : list)
            book.pages[p].items.append(itemFrom(oi.object));
    }
    // out is assigned only here, so a failed load leaves the caller's book untouched.
    out = book;
    return true;
}

bool saveStudioBook(const QString &folder, const StudioBook &book, QString &error)
{
    QJsonArray audio, pages, items;
    for (const StudioTrack &t : book.tracks) {
        QJsonObject o;
        o.insert(key("单元音频号"), t.key);
        o.insert(key("单元音频"), t.file);
        audio.append(o);
    }
    for (int i = 0; i < book.pages.size(); ++i) {
        const StudioPage &p = book.pages.at(i);
        QJsonObject o;
        o.insert(key("书页号"), p.key);
        // 顺序 follows list position, so a reload sorts pages and items back into the order they
        // were edited in.
        o.insert(key("顺序"), i + 1);
        o.insert(key("书页图"), p.picture);
        // An empty trackKey is written as null, and an empty ownAudio is left out. Both read back
        // as empty strings.
        o.insert(key("单元音频号"), textOrNull(p.trackKey));
        if (!p.ownAudio.isEmpty())
            o.insert(key("音频"), p.ownAudio);
        o.insert(key("起始页数"), p.firstPage);
        o.insert(key("结束页数"), p.lastPage);
        o.insert(key("坐标左"), p.extent.left());
        o.insert(key("坐标上"), p.extent.top());
        // Width and height are written back as right and bottom edges, mirroring the subtraction
        // in loadStudioBook.
        o.insert(key("坐标宽"), p.extent.left() + p.extent.width());
        o.insert(key("坐标高"), p.extent.top() + p.extent.height());
        pages.append(o);
        for (int j = 0; j < p.items.size(); ++j)
            items.append(itemJson(p.items.at(j), p.key, j + 1));
    }
    // Unplaced items are appended after all placed ones, so their position in the items array can
    // change from the original file.
    for (const QJsonValue &v : QJsonDocument::fromJson(book.unplacedItems).array())
        items.append(v);
    QJsonObject root;
    root.insert(QStringLiteral("audio"), audio);
    root.insert(QStringLiteral("pages"), pages);
    root.insert(QStringLiteral("items"), items);
    QSaveFile f(QDir(folder).filePath(kManifest));
    // Nothing replaces the old file until commit() succeeds. A write error returns -1, and the
    // error message comes from the QSaveFile.
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 || !f.commit()) {
        error = QStringLiteral("cannot write '%1': %2").arg(f.fileName(), f.errorString());
        return false;
    }
    return true;
}

QRect pixelsToTwips(const QRect &pixels)
{
    return QRect(pixels.left() * kTwipsPerPixel, pixels.top() * kTwipsPerPixel, pixels.width() * kTwipsPerPixel,
                 pixels.height() * kTwipsPerPixel);
}

QRect twipsToPixels(const QRect &twips)
{
    // Each field is rounded separately, so pixels to twips and back is exact, but twips that are
    // not a multiple of 15 are not. For example, a width of 22 twips becomes 1 pixel.
    const auto px = [](int t) { return static_cast<int>(std::lround(t / static_cast<double>(kTwipsPerPixel))); };
    return QRect(px(twips.left()), px(twips.top()), px(twips.width()), px(twips.height()));
}

} // namespace korvana::authoring

namespace korvana::authoring {

QList<StudioItem> itemsFromProposals(const QList<RegionProposal> &proposals, int firstGroup)
{
    QList<StudioItem> items;
    // The counter is pre-incremented, so the first group opened gets firstGroup. With proposals A,
    // B (continuing), C, D (continuing) and firstGroup 5, A and B get 5 and C and D get 6. A
    // continuing first proposal stays ungrouped.
    int group = firstGroup - 1;
    for (const RegionProposal &p : proposals) {
        StudioItem item;
        item.rect = pixelsToTwips(p.rect);
        item.english = p.english;
        if (p.continuesPrevious && !items.isEmpty()) {
            // A run of three or more continuing lines shares the group opened by the first of
            // them.
            if (items.last().group == 0)
                items.last().group = ++group;
            item.group = items.last().group;
        }
        items.append(item);
    }
    return items;
}

int largestGroup(const StudioPage &page)
{
    int largest = 0;
    for (const StudioItem &it : page.items)
        largest = std::max(largest, it.group);
    return largest;
}

QStringList alignmentTexts(const StudioPage &page)
{
    QStringList texts;
    // Each item gives one text, even an empty one, so aligned stretch i belongs to item i.
    for (const StudioItem &it : page.items)
        texts << it.english;
    return texts;
}

QList<QPair<double, double>> itemStretches(const StudioPage &page, const QList<Stretch> &aligned)
{
    QList<QPair<double, double>> out;
    // Only as many pairs as both lists have; items past the end of aligned get none.
    for (int i = 0; i < page.items.size() && i < aligned.size(); ++i)
        out.append({aligned.at(i).start, aligned.at(i).end});
    for (int i = 0; i < out.size(); ++i) {
        const int group = page.items.at(i).group;
        if (group == 0)
            continue;
        double start = out.at(i).first, end = out.at(i).second;
        // Each grouped item is widened to the smallest start and largest end of its group. For
        // example, (1.0, 2.5) and (2.6, 4.0) in group 3 both become (1.0, 4.0). Earlier items
        // already widened give the same group bounds, so rewriting out in place is harmless.
        for (int j = 0; j < out.size(); ++j) {
            if (page.items.at(j).group == group) {
                start = std::min(start, out.at(j).first);
                end = std::max(end, out.at(j).second);
            }
        }
        out[i] = {start, end};
    }
    return out;
}

} // namespace korvana::authoring
