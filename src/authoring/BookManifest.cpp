/*
 * Reads the JSON manifest into a Manifest and writes a Manifest as the encrypted content database.
 * readManifest checks the document in one pass: audio, then pages, then items. The order matters
 * because pages refer to audio keys and items refer to page keys and printed pages. Every problem
 * is recorded with its place, such as `pages[2] (书页号 "3").书页图`, instead of stopping at the first,
 * and an entry with problems is left out of `out`. Reader keeps the manifest's folder for
 * resolving file names and appends to the caller's error list. writeContentDatabase inserts the
 * three lists in one transaction.
 */
#include "authoring/BookManifest.h"

#include "content/BookSchema.h"
#include "content/DatabasePasswords.h"
#include "content/SqlCipherDb.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace korvana::book {

namespace {

// Nullable kinds accept JSON null and store a null value; Seconds are stored as float; Action
// accepts only kPlay or kJump.
enum class Kind { Text, NullableText, Whole, NullableWhole, Seconds, Action };

struct FieldSpec
{
    const char *name;
    Kind kind;
    bool required;
};

// Item fields in table order, with their kinds and whether the manifest must give them.
const FieldSpec kItemSpecs[] = {
    {"ID", Kind::Whole, true},          {"书页号", Kind::Text, true},       {"顺序", Kind::Whole, false},
    {"坐标左", Kind::Whole, true},      {"坐标上", Kind::Whole, true},      {"坐标宽", Kind::Whole, true},
    {"坐标高", Kind::Whole, true},      {"音频起点", Kind::Seconds, false}, {"音频终点", Kind::Seconds, false},
    {"英文", Kind::NullableText, false}, {"中文描述", Kind::NullableText, false},
    {"点击执行", Kind::Action, false},  {"跳转页数", Kind::Whole, false},   {"关联序号", Kind::NullableWhole, false},
    {"项目类别", Kind::Text, false},    {"所属单元", Kind::Text, false},    {"所属课文", Kind::Text, false},
    {"听力考核", Kind::Text, false},
};

// The only two texts 点击执行 accepts; a missing one becomes kPlay.
const QString kPlay = QStringLiteral("播放录音");
const QString kJump = QStringLiteral("跳转书页");

class Reader
{
public:
    Reader(const QString &manifest, QStringList &errors) : m_dir(QFileInfo(manifest).absoluteDir()), m_errors(errors) {}

    void error(const QString &place, const QString &what) { m_errors << place + QStringLiteral(": ") + what; }

    bool whole(const QString &place, const QJsonValue &v, qlonglong &out)
    {
        // A value that is not a number reads as NaN and fails. Fractions, infinities and anything
        // beyond the 32-bit signed range are rejected: 3.0 passes, while 3.5 and 1e10 do not.
        const double d = v.toDouble(std::nan(""));
        if (!v.isDouble() || !std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 2147483647.0) {
            error(place, QStringLiteral("expected a whole number"));
            return false;
        }
        out = static_cast<qlonglong>(d);
        return true;
    }

    // A number the reader computes with must lie within its limit (see BookSchema.h).
    bool withinLimit(const QString &place, const QString &field, double value)
    {
        const double limit = schema::limitOf(field);
        // A field with no limit above 0 is not checked.
        if (limit <= 0 || std::fabs(value) <= limit)
            return true;
        error(place, QStringLiteral("%1 is beyond what a page can hold (at most %2 in size)")
                         .arg(value, 0, 'g', 10)
                         .arg(limit, 0, 'f', 0));
        return false;
    }

    bool text(const QString &place, const QJsonValue &v, QString &out)
    {
        if (!v.isString()) {
            error(place, QStringLiteral("expected a text"));
            return false;
        }
        out = v.toString();
        return true;
    }

    // A file named relative to the manifest; must exist and be readable. Returns its bytes.
    bool file(const QString &place, const QJsonValue &v, QString &path)
    {
        QString name;
        if (!text(place, v, name))
            return false;
        if (name.isEmpty()) {
            error(place, QStringLiteral("empty file name"));
            return false;
        }
        // The name is resolved against the manifest's folder. The file is opened only to prove it
        // reads, and it closes when `f` goes out of scope.
        path = m_dir.absoluteFilePath(name);
        QFile f(path);
        if (!QFileInfo(path).isFile()) {
            error(place, QStringLiteral("missing file '%1'").arg(name));
            return false;
        }
        if (!f.open(QIODevice::ReadOnly)) {
            error(place, QStringLiteral("cannot read file '%1': %2").arg(name, f.errorString()));
            return false;
        }
        return true;
    }

    // Each unknown key is its own error, but the known fields of the same entry are still read.
    void unknownKeys(const QString &place, const QJsonObject &o, const QStringList &known)
    {
        for (const QString &k : o.keys()) {
            if (!known.contains(k))
                error(place, QStringLiteral("unknown field \"%1\"").arg(k));
        }
    }

private:
    QDir m_dir;
    QStringList &m_errors;
};

QString pagePlace(int i, const QJsonObject &o)
{
    // The key is shown when it is present as text, so messages name the page even when other
    // checks on it fail.
    const QString key = o.value(QStringLiteral("书页号")).toString();
    return key.isEmpty() ? QStringLiteral("pages[%1]").arg(i) : QStringLiteral("pages[%1] (书页号 \"%2\")").arg(i).arg(key);
}

QString itemPlace(int i, const QJsonObject &o)
{
    const QJsonValue id = o.value(QStringLiteral("ID"));
    return id.isDouble() ? QStringLiteral("items[%1] (ID %2)").arg(i).arg(id.toDouble()) : QStringLiteral("items[%1]").arg(i);
}

} // namespace

// Built once, in kItemSpecs order; this is the order of each item's values and of the insert's
// columns.
const QStringList &itemFields()
{
    static const QStringList fields = [] {
        QStringList f;
        for (const FieldSpec &s : kItemSpecs)
            f << QString::fromUtf8(s.name);
        return f;
    }();
    return fields;
}

bool readManifest(const QString &path, Manifest &out, QStringList &errors)
{
    // `out` is cleared first so earlier content never mixes with this manifest's entries.
    out = Manifest();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        errors << QStringLiteral("%1: cannot read the manifest: %2").arg(path, f.errorString());
        return false;
    }
    const QByteArray json = f.readAll();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        const QByteArray before = json.left(parseError.offset);
        errors << QStringLiteral("%1: line %2, column %3: %4")
                      .arg(path)
                      .arg(before.count('\n') + 1)
                      .arg(parseError.offset - before.lastIndexOf('\n'))
                      .arg(parseError.errorString());
        return false;
    }
    if (!doc.isObject()) {
        errors << path + QStringLiteral(": the manifest must be one JSON object");
        return false;
    }
    const QJsonObject root = doc.object();
    Reader r(path, errors);
    r.unknownKeys(QStringLiteral("manifest"), root, {QStringLiteral("pages"), QStringLiteral("items"), QStringLiteral("audio")});
    // A wrong type is reported, but toArray then gives an empty array, so reading goes on with the
    // other parts.
    for (const char *arrayName : {"pages", "items", "audio"}) {
        const QJsonValue v = root.value(QLatin1String(arrayName));
        if (!v.isUndefined() && !v.isArray())
            r.error(QString::fromLatin1(arrayName), QStringLiteral("expected an array"));
    }

    // Unit audio tracks.
    QSet<QString> audioKeys;
    const QJsonArray audio = root.value(QStringLiteral("audio")).toArray();
    for (int i = 0; i < audio.size(); ++i) {
        const QString place = QStringLiteral("audio[%1]").arg(i);
        const QJsonObject o = audio.at(i).toObject();
        if (!audio.at(i).isObject()) {
            r.error(place, QStringLiteral("expected an object"));
            continue;
        }
        r.unknownKeys(place, o, {QStringLiteral("单元音频号"), QStringLiteral("单元音频")});
        ManifestAudio a;
        bool ok = r.text(place + QStringLiteral(".单元音频号"), o.value(QStringLiteral("单元音频号")), a.key);
        if (ok && a.key.isEmpty()) {
            r.error(place + QStringLiteral(".单元音频号"), QStringLiteral("empty key"));
            ok = false;
        }
        // Keys compare by their lower-case form, so "U1" and "u1" are duplicates.
        if (ok && audioKeys.contains(a.key.toLower())) {
            r.error(place, QStringLiteral("duplicate 单元音频号 \"%1\"").arg(a.key));
            ok = false;
        }
        if (ok)
            audioKeys.insert(a.key.toLower());
        // The file is checked even when the key failed, so both problems are reported in one run.
        ok = r.file(place + QStringLiteral(".单元音频"), o.value(QStringLiteral("单元音频")), a.file) && ok;
        if (ok)
            out.audio.push_back(a);
    }

    // Pages.
    QHash<QString, int> pageKeys; // lower-case key -> index; keys compare without regard to case
    QSet<qlonglong> pageOrders;
    QSet<qlonglong> printedPages;
    const QStringList pageFields = {QStringLiteral("书页号"), QStringLiteral("顺序"), QStringLiteral("书页图"),
                                    QStringLiteral("单元音频号"), QStringLiteral("音频"), QStringLiteral("起始页数"),
                                    QStringLiteral("结束页数"), QStringLiteral("坐标左"), QStringLiteral("坐标上"),
                                    QStringLiteral("坐标宽"), QStringLiteral("坐标高")};
    const QJsonArray pages = root.value(QStringLiteral("pages")).toArray();
    // The error is recorded, and the other parts are still checked.
    if (pages.isEmpty())
        r.error(QStringLiteral("pages"), QStringLiteral("a book needs at least one page"));
    for (int i = 0; i < pages.size(); ++i) {
        if (!pages.at(i).isObject()) {
            r.error(QStringLiteral("pages[%1]").arg(i), QStringLiteral("expected an object"));
            continue;
        }
        const QJsonObject o = pages.at(i).toObject();
        const QString place = pagePlace(i, o);
        const auto at = [&](const QString &field) { return place + QStringLiteral(".") + field; };
        r.unknownKeys(place, o, pageFields);
        ManifestPage p;
        bool ok = r.text(at(QStringLiteral("书页号")), o.value(QStringLiteral("书页号")), p.key);
        if (ok && p.key.isEmpty()) {
            r.error(at(QStringLiteral("书页号")), QStringLiteral("empty key"));
            ok = false;
        }
        if (ok && pageKeys.contains(p.key.toLower())) {
            r.error(place, QStringLiteral("duplicate 书页号 (also pages[%1])").arg(pageKeys.value(p.key.toLower())));
            ok = false;
        }
        if (ok)
            pageKeys.insert(p.key.toLower(), i);
        // A missing 顺序 defaults to the page's position plus one; defaulted and given values are
        // checked against each other for duplicates.
        if (o.contains(QStringLiteral("顺序"))) {
            ok = r.whole(at(QStringLiteral("顺序")), o.value(QStringLiteral("顺序")), p.order) && ok;
        } else {
            p.order = i + 1;
        }
        if (pageOrders.contains(p.order)) {
            r.error(at(QStringLiteral("顺序")), QStringLiteral("another page has 顺序 %1").arg(p.order));
            ok = false;
        }
        pageOrders.insert(p.order);
        if (r.file(at(QStringLiteral("书页图")), o.value(QStringLiteral("书页图")), p.picture)) {
            // Decoded whole, so a cut or damaged picture is caught here and not in the reader.
            QImageReader reader(p.picture);
            if (reader.read().isNull()) {
                r.error(at(QStringLiteral("书页图")), QStringLiteral("'%1' is not a picture the program can load (%2)")
                                                          .arg(o.value(QStringLiteral("书页图")).toString(),
                                                               reader.errorString()));
                ok = false;
            }
        } else {
            ok = false;
        }
        // A non-empty text must name a read audio key, and a value other than text or null is an
        // error; an empty text is stored as no key.
        const QJsonValue unit = o.value(QStringLiteral("单元音频号"));
        if (unit.isString() && !unit.toString().isEmpty()) {
            if (!audioKeys.contains(unit.toString().toLower())) {
                r.error(at(QStringLiteral("单元音频号")), QStringLiteral("unknown audio key \"%1\"").arg(unit.toString()));
                ok = false;
            }
            p.unitAudioKey = unit.toString();
        } else if (!unit.isUndefined() && !unit.isNull() && !unit.isString()) {
            r.error(at(QStringLiteral("单元音频号")), QStringLiteral("expected a text or null"));
            ok = false;
        } else if (unit.isString()) {
            p.unitAudioKey = QString();
        }
        const QJsonValue own = o.value(QStringLiteral("音频"));
        if (!own.isUndefined() && !own.isNull())
            ok = r.file(at(QStringLiteral("音频")), own, p.ownAudio) && ok;
        struct Num
        {
            const char *name;
            qlonglong *target;
        } nums[] = {{"起始页数", &p.firstPage}, {"结束页数", &p.lastPage}, {"坐标左", &p.left},
                    {"坐标上", &p.top},         {"坐标宽", &p.right},    {"坐标高", &p.bottom}};
        // The limit is checked only after the number read, so one field gives at most one error.
        // 坐标宽 and 坐标高 are stored as the right and bottom edges.
        for (const Num &n : nums) {
            const QString name = QString::fromUtf8(n.name);
            ok = r.whole(at(name), o.value(name), *n.target) && r.withinLimit(at(name), name, static_cast<double>(*n.target))
                 && ok;
        }
        if (ok && p.lastPage < p.firstPage) {
            r.error(at(QStringLiteral("结束页数")), QStringLiteral("before 起始页数"));
            ok = false;
        }
        // The right and bottom edges must lie beyond left and top: left 0, top 0, 坐标宽 12000, 坐标高
        // 9000 passes; 坐标宽 0 with 坐标左 0 does not.
        if (ok && (p.right <= p.left || p.bottom <= p.top)) {
            r.error(place, QStringLiteral("empty coordinate space: 坐标宽 must exceed 坐标左 and 坐标高 坐标上"));
            ok = false;
        }
        // Printed pages 5 to 7 add 5, 6 and 7; at most 1000 numbers are added for one page. Items'
        // jump targets are checked against this set.
        for (qlonglong n = p.firstPage; ok && n <= p.lastPage && n - p.firstPage < 1000; ++n)
            printedPages.insert(n);
        if (ok)
            out.pages.push_back(p);
    }

    // Items.
    QHash<qlonglong, int> ids;
    // Counted by the 书页号 text exactly as written, including items with problems; used for the
    // default 顺序.
    QHash<QString, int> itemsOnPage;
    const QJsonArray items = root.value(QStringLiteral("items")).toArray();
    for (int i = 0; i < items.size(); ++i) {
        if (!items.at(i).isObject()) {
            r.error(QStringLiteral("items[%1]").arg(i), QStringLiteral("expected an object"));
            continue;
        }
        const QJsonObject o = items.at(i).toObject();
        const QString place = itemPlace(i, o);
        r.unknownKeys(place, o, itemFields());
        ManifestItem item;
        bool ok = true;
        // Every field appends exactly one value, even when it is missing or wrong, so `values`
        // stays aligned with itemFields and the insert's columns.
        for (const FieldSpec &s : kItemSpecs) {
            const QString name = QString::fromUtf8(s.name);
            const QString at = place + QStringLiteral(".") + name;
            const QJsonValue v = o.value(name);
            if (v.isUndefined() && s.required) {
                r.error(at, QStringLiteral("missing"));
                ok = false;
                item.values << QVariant();
                continue;
            }
            switch (s.kind) {
            case Kind::Whole:
            case Kind::NullableWhole: {
                qlonglong n = 0;
                // Missing defaults: nullable fields become null; 顺序 becomes one more than the
                // items seen so far for that page, so the third item of page "5" gets 3; any other
                // field becomes 0. A null in a non-nullable field goes to whole and is reported.
                if (v.isUndefined() || (v.isNull() && s.kind == Kind::NullableWhole)) {
                    if (s.kind == Kind::NullableWhole)
                        item.values << QVariant();
                    else if (name == QStringLiteral("顺序"))
                        item.values << qlonglong(itemsOnPage.value(o.value(QStringLiteral("书页号")).toString()) + 1);
                    else
                        item.values << qlonglong(0);
                } else {
                    ok = r.whole(at, v, n) && r.withinLimit(at, name, static_cast<double>(n)) && ok;
                    item.values << n;
                }
                break;
            }
            case Kind::Seconds: {
                // Missing seconds are 0; a value past the limit is reported and also clamped to
                // schema::kMaxSeconds.
                if (v.isUndefined()) {
                    item.values << 0.0f;
                } else if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < 0) {
                    r.error(at, QStringLiteral("expected seconds, a number not below 0"));
                    ok = false;
                    item.values << 0.0f;
                } else {
                    ok = r.withinLimit(at, name, v.toDouble()) && ok;
                    item.values << static_cast<float>(std::min(v.toDouble(), schema::kMaxSeconds));
                }
                break;
            }
            case Kind::Text:
            case Kind::NullableText:
            case Kind::Action: {
                QString t;
                // A missing text is empty, a missing action is kPlay, and a null or missing
                // nullable text is null; null for a plain text or an action reaches text and is
                // reported.
                if (v.isUndefined() || (v.isNull() && s.kind == Kind::NullableText)) {
                    item.values << (s.kind == Kind::NullableText ? QVariant() : QVariant(s.kind == Kind::Action ? kPlay : QString()));
                    break;
                }
                ok = r.text(at, v, t) && ok;
                if (s.kind == Kind::Action && ok && t != kPlay && t != kJump) {
                    r.error(at, QStringLiteral("expected \"%1\" or \"%2\"").arg(kPlay, kJump));
                    ok = false;
                }
                item.values << t;
                break;
            }
            }
        }
        const auto field = [&](const char *name) { return item.values.at(itemFields().indexOf(QString::fromUtf8(name))); };
        // A missing ID was stored as null and reads as 0 here.
        const qlonglong id = field("ID").toLongLong();
        const QString page = field("书页号").toString();
        // Each insert keeps the latest index, so a third duplicate names the second one.
        if (ids.contains(id)) {
            r.error(place, QStringLiteral("duplicate ID %1 (also items[%2])").arg(id).arg(ids.value(id)));
            ok = false;
        }
        ids.insert(id, i);
        // Page keys compare without regard to case; a missing 书页号 was already reported as missing.
        if (!page.isEmpty() && !pageKeys.contains(page.toLower())) {
            r.error(place + QStringLiteral(".书页号"), QStringLiteral("unknown page \"%1\"").arg(page));
            ok = false;
        }
        itemsOnPage[page] += 1;
        if (field("音频终点").toFloat() < field("音频起点").toFloat()) {
            r.error(place, QStringLiteral("stretch ends (%1 s) before it starts (%2 s)")
                               .arg(field("音频终点").toFloat())
                               .arg(field("音频起点").toFloat()));
            ok = false;
        }
        if (field("坐标宽").toLongLong() <= 0 || field("坐标高").toLongLong() <= 0) {
            r.error(place, QStringLiteral("坐标宽 and 坐标高 must be above 0"));
            ok = false;
        }
        // A jump must land on a printed page of a page that was accepted.
        if (field("点击执行").toString() == kJump && !printedPages.contains(field("跳转页数").toLongLong())) {
            r.error(place + QStringLiteral(".跳转页数"),
                    QStringLiteral("no page shows printed page %1").arg(field("跳转页数").toLongLong()));
            ok = false;
        }
        if (ok)
            out.items.push_back(item);
    }
    // True only when the list is empty, including any errors it held before the call.
    return errors.isEmpty();
}

bool writeContentDatabase(const Manifest &m, const QString &path, QString &error)
{
    // A file that does not open gives empty bytes; readManifest has already proved each file
    // opens.
    const auto readAll = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The old file is removed so Create starts a fresh database.
    QFile::remove(path);
    SqlCipherDb db;
    if (!db.open(path, QByteArray(passwords::kContentDatabase), SqlCipherDb::Mode::Create) || !schema::createContentTables(db)
        || !db.exec(QStringLiteral("BEGIN"))) {
        error = db.lastError();
        return false;
    }
    bool ok = true;
    // Once a statement fails, `ok` short-circuits the later inserts and COMMIT, and lastError
    // reports that statement's error.
    for (const ManifestAudio &a : m.audio)
        ok = ok && db.execute(QStringLiteral("INSERT INTO 单元音频 VALUES (?1, ?2)"), {a.key, readAll(a.file)});
    for (const ManifestPage &p : m.pages)
        ok = ok
             && db.execute(QStringLiteral("INSERT INTO 书页 VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)"),
                           {p.key, p.order, readAll(p.picture), p.unitAudioKey,
                            p.ownAudio.isEmpty() ? QVariant() : QVariant(readAll(p.ownAudio)), p.firstPage, p.lastPage,
                            p.left, p.top, p.right, p.bottom});
    for (const ManifestItem &i : m.items)
        ok = ok
             && db.execute(QStringLiteral("INSERT INTO 书页项目 VALUES "
                                          "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18)"),
                           i.values);
    ok = ok && db.exec(QStringLiteral("COMMIT"));
    if (!ok)
        error = db.lastError();
    return ok;
}

} // namespace korvana::book
