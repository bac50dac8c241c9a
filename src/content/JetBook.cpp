/*
 * Reads Jet 4.0 books and correction files through JetDb and reshapes them into the record sets
 * the loader expects. Each table is read with a list of the fields it must have and their kinds,
 * so a missing field or one of another kind fails the whole read. readBook reads pages, items and
 * unit audio in that order, then sorts the pages by 顺序 and keeps only the items that play audio or
 * jump. readCorrections requires only ID and 书页号 and passes on every field the table holds,
 * whatever its kind.
 */
#include "content/JetBook.h"

#include "content/BookSchema.h"
#include "content/DatabasePasswords.h"
#include "content/JetDb.h"

#include <algorithm>

namespace korvana::jetbook {

namespace {

using Required = std::vector<std::pair<QString, JetFieldKind>>;

// These are the fields a pages table must have. JetDb::readTable matches the names without regard
// to case, and extra fields in the table are kept.
Required pageFields()
{
    const auto N = JetFieldKind::Number, T = JetFieldKind::Text, B = JetFieldKind::Binary;
    return {{"书页号", T}, {"顺序", N},   {"书页图", B}, {"单元音频号", T}, {"音频", B},   {"起始页数", N},
            {"结束页数", N}, {"坐标左", N}, {"坐标上", N}, {"坐标宽", N},     {"坐标高", N}};
}

Required itemFields()
{
    const auto N = JetFieldKind::Number, T = JetFieldKind::Text;
    return {{"ID", N},       {"书页号", T},   {"顺序", N},     {"坐标左", N},   {"坐标上", N},
            {"坐标宽", N},   {"坐标高", N},   {"音频起点", N}, {"音频终点", N}, {"英文", T},
            {"中文描述", T}, {"点击执行", T}, {"跳转页数", N}, {"关联序号", N}, {"项目类别", T},
            {"所属单元", T}, {"所属课文", T}, {"听力考核", T}};
}

Required audioFields()
{
    return {{"单元音频号", JetFieldKind::Text}, {"单元音频", JetFieldKind::Binary}};
}

// The rows of a set in its current (table) order.
std::vector<QVariantList> rowsOf(RecordSet &set)
{
    std::vector<QVariantList> rows;
    const QStringList fields = set.fieldNames();
    // The loop walks the set's own cursor, so the set is left at its end.
    for (set.moveFirst(); !set.eof(); set.moveNext()) {
        QVariantList row;
        for (const QString &f : fields)
            row << set.value(f);
        rows.push_back(std::move(row));
    }
    return rows;
}

int fieldIndex(const QStringList &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The pages in 顺序 order, nulls first, rows of equal 顺序 in table order.
RecordSet sortedPages(RecordSet &pages)
{
    const QStringList fields = pages.fieldNames();
    std::vector<QVariantList> rows = rowsOf(pages);
    // The 顺序 field must be present. readBook's required list for pages makes sure it is.
    const int order = fieldIndex(fields, QStringLiteral("顺序"));
    std::stable_sort(rows.begin(), rows.end(), [order](const QVariantList &a, const QVariantList &b) {
        const QVariant &x = a[order], &y = b[order];
        // Example: null against 3 gives true, so the null comes first. 3 against null gives false,
        // and null against null gives false, so stable_sort keeps equal rows in table order.
        if (!x.isValid() || !y.isValid())
            return !x.isValid() && y.isValid();
        // The values are compared as doubles, so integer and floating values order together.
        return x.toDouble() < y.toDouble();
    });
    return RecordSet(fields, std::move(rows));
}

// The items that have audio (both ends non-zero) or jump; a null end is no audio.
RecordSet playableItems(RecordSet &items)
{
    const QStringList fields = items.fieldNames();
    const int start = fieldIndex(fields, QStringLiteral("音频起点"));
    const int end = fieldIndex(fields, QStringLiteral("音频终点"));
    const int action = fieldIndex(fields, QStringLiteral("点击执行"));
    std::vector<QVariantList> kept;
    for (QVariantList &row : rowsOf(items)) {
        // Example: a start of 1.5 with an end of 0 is no audio. A null start is no audio even when
        // the end is set.
        const bool audio = row[start].isValid() && row[end].isValid() && row[start].toDouble() != 0
                           && row[end].toDouble() != 0;
        // The jump marker must match the stored text exactly.
        const bool jump = row[action].isValid() && row[action].toString() == QStringLiteral("跳转书页");
        if (audio || jump)
            kept.push_back(std::move(row));
    }
    return RecordSet(fields, std::move(kept));
}

} // namespace

std::optional<Sets> readBook(const QString &path, QString *error, const std::function<void()> &step)
{
    JetDb db;
    // Every failure returns through this lambda, which prefixes JetDb's last error. error may be
    // null.
    const auto failed = [&] {
        if (error)
            *error = QStringLiteral("Jet book: ") + db.lastError();
        return std::nullopt;
    };
    if (!db.open(path, QString::fromLatin1(passwords::kContentDatabase)))
        return failed();
    // Fields named in this list come back as float rather than double, at the precision the file
    // stores.
    const QStringList single = schema::singlePrecisionFields();
    std::optional<RecordSet> pages = db.readTable(QString::fromUtf8(schema::kPages), pageFields(), single);
    if (!pages)
        return failed();
    if (step)
        step();
    std::optional<RecordSet> items = db.readTable(QString::fromUtf8(schema::kItems), itemFields(), single);
    if (!items)
        return failed();
    if (step)
        step();
    std::optional<RecordSet> audio = db.readTable(QString::fromUtf8(schema::kUnitAudio), audioFields(), single);
    if (!audio)
        return failed();
    if (step)
        step();
    // pages and items were walked to their end by rowsOf and are replaced by new sets. audio is
    // handed on as it was read, rewound to its first row.
    Sets sets{sortedPages(*pages), playableItems(*items), std::move(*audio)};
    sets.audio.moveFirst();
    return sets;
}

std::optional<RecordSet> readCorrections(const QString &path, QString *error)
{
    JetDb db;
    std::optional<RecordSet> rows;
    // When open fails, rows stays empty and the message comes from the open. Otherwise it comes
    // from the table read.
    if (db.open(path, QString::fromLatin1(passwords::kCorrections)))
        rows = db.readTable(QString::fromUtf8(schema::kItems),
                            {{"ID", JetFieldKind::Number}, {"书页号", JetFieldKind::Text}},
                            schema::singlePrecisionFields());
    if (!rows && error)
        *error = QStringLiteral("Jet corrections: ") + db.lastError();
    return rows;
}

} // namespace korvana::jetbook
