// The criteria of record-set filters and finds, and sort orders, as arbitrary text over a
// small set with texts, numbers and nulls. Refused criteria must leave the set usable.
#include "FuzzSupport.h"

#include "content/RecordSet.h"

using namespace korvana::fuzz;
using korvana::RecordSet;

// Each input filters, finds and sorts over its own clone of one small set, so nothing an input
// does can carry over to the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool quiet = (quietQt(), true);
    (void)quiet;
    // The rows mix cases of the same key ("p1"/"P1"), a null value, a null and an empty string, a
    // negative ID, a double and a repeated 关联序号, so criteria meet each kind of value.
    static const RecordSet sample(
        {QStringLiteral("ID"), QStringLiteral("书页号"), QStringLiteral("英文"), QStringLiteral("起始页数"),
         QStringLiteral("关联序号")},
        {{qlonglong(1), QStringLiteral("p1"), QStringLiteral("Hello, I'm Sam."), qlonglong(2), QVariant()},
         {qlonglong(2), QStringLiteral("P1"), QVariant(), 2.5, qlonglong(1234567)},
         {qlonglong(3), QStringLiteral("它's"), QStringLiteral("*?[]"), QVariant(), 1e300},
         {qlonglong(-4), QString(), QStringLiteral(""), qlonglong(0), qlonglong(1234567)}});
    const QString criterion = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    RecordSet rs = sample.clone();
    const int all = rs.recordCount();
    // Either way the row count is checked against the full set: an accepted filter may only narrow
    // it, and a refused one must leave it whole.
    if (rs.setFilter(criterion))
        require(rs.recordCount() <= all, "a filter never adds rows");
    else
        require(rs.recordCount() == all, "a refused filter leaves the set unchanged");
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        (void)rs.value(QStringLiteral("ID"));
    rs.setFilter(QString());
    require(rs.recordCount() == all, "an empty filter shows every row");
    rs.moveFirst();
    // The loop ends when find reports no match or the cursor passes the last row.
    while (rs.find(criterion) && !rs.eof())
        rs.moveNext();
    // Sorting by the same text, accepted or refused, must leave a set whose cursor can still reach
    // the last row and report its position.
    rs.setSort(criterion);
    rs.moveLast();
    (void)rs.absolutePosition();
    return 0;
}
