/*
 * Tests RecordSet, a cursor over an in-memory table built from field names and rows of QVariant
 * values. Filters, finds and sorts are all given as strings in one small grammar: field = number,
 * field = 'text', field like 'pattern', and these joined with and, where field names may be
 * bracketed and ignore case. setFilter and setSort choose which rows the cursor walks and in what
 * order, and find searches forward from the current row within that view. A clone gets its own
 * view over shared row data, and criteria outside the grammar are refused.
 */
#include "content/RecordSet.h"

#include <gtest/gtest.h>

using korvana::RecordSet;

namespace {

// Items of three pages; ID 6 has nulls in its nullable fields.
RecordSet sampleItems()
{
    // 书页号 holds text, so it sorts as text. Rows 1 and 4 hold empty strings, not nulls, in 项目类别 and
    // 所属单元.
    const QStringList fields = {"ID", "书页号", "顺序", "英文", "关联序号", "项目类别", "所属单元", "点击执行"};
    std::vector<QVariantList> rows = {
        {1, "2", 2, "Good morning, Miss Li.", 0, "", "", "播放录音"},
        {2, "10", 1, "What's this? It's a cat.", 7, "单词", "Unit 1", "播放录音"},
        {3, "2", 1, "HELLO, I'm Sam.", 7, "单词", "Unit 2", "播放录音"},
        {4, "10", 2, "cat?", 0, "", "", "跳转书页"},
        {5, "1", 3, "Is it a cat", 3, "句子", "Unit 1", "播放录音"},
        {6, "1", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), "播放录音"},
    };
    return RecordSet(fields, rows);
}

QList<int> visibleIds(RecordSet &rs)
{
    QList<int> ids;
    // Walks the rows visible under the current filter and sort, and leaves the cursor at eof.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        ids << rs.value("ID").toInt();
    return ids;
}

} // namespace

TEST(RecordSet, MovesFlagsAndPositions)
{
    RecordSet rs = sampleItems();
    ASSERT_TRUE(rs.isOpen());
    EXPECT_EQ(rs.recordCount(), 6);
    EXPECT_FALSE(rs.bof());
    EXPECT_EQ(rs.absolutePosition(), 1);
    // Moving before the first row sets bof but not eof; the position then drops below 1 and values
    // read as invalid.
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    EXPECT_FALSE(rs.eof());
    EXPECT_LT(rs.absolutePosition(), 1);
    EXPECT_FALSE(rs.value("ID").isValid());
    rs.moveNext();
    EXPECT_EQ(rs.value("id").toInt(), 1) << "field names ignore case";
    rs.moveLast();
    EXPECT_EQ(rs.absolutePosition(), 6);
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_LT(rs.absolutePosition(), 1);
    rs.moveNext(); // stays after the last row
    EXPECT_TRUE(rs.eof());
    rs.setAbsolutePosition(4);
    EXPECT_EQ(rs.value("ID").toInt(), 4);
    // A position past the last of the six rows lands on eof.
    rs.setAbsolutePosition(7);
    EXPECT_TRUE(rs.eof());

    // With no rows, bof and eof are both true at once.
    RecordSet empty(QStringList{"ID"}, {});
    EXPECT_TRUE(empty.bof());
    EXPECT_TRUE(empty.eof());
    EXPECT_EQ(empty.recordCount(), 0);

    // A default-constructed set is closed. Moves are accepted and leave it at eof, while find and
    // setValue report failure.
    RecordSet closed;
    EXPECT_FALSE(closed.isOpen());
    closed.moveFirst();
    closed.moveNext();
    EXPECT_TRUE(closed.eof());
    EXPECT_FALSE(closed.find("ID=1"));
    EXPECT_FALSE(closed.setValue("ID", 1));
}

TEST(RecordSet, CriteriaAsFiltersAndFinds)
{
    struct Case
    {
        const char *criterion;
        QList<int> ids;
    };
    // Spaces around = and brackets around the field name are optional. Text goes in single quotes
    // and numbers go bare. In like patterns, * matches any run of characters, and an apostrophe
    // may be doubled or stand alone inside the quotes. An empty criterion shows every row.
    const Case cases[] = {
        {"书页号='2'", {1, 3}},
        {"书页号 = '10'", {2, 4}},
        {"[书页号] = '1'", {5, 6}},
        {"ID=3", {3}},
        {"ID =3", {3}},
        {"ID = 42", {}},
        {"关联序号 =7", {2, 3}},
        {"关联序号 =0", {1, 4}}, // nulls never equal a number
        {"项目类别 = '单词'", {2, 3}},
        {"所属单元='unit 1'", {2, 5}}, // text compares without regard to case
        {"点击执行='播放录音'", {1, 2, 3, 5, 6}},
        {"英文 like '*cat*'", {2, 4, 5}},
        {"英文 like '*hello*'", {3}},
        {"英文 like '*cat?*'", {4}},       // "?" matches only a question mark
        {"英文 like '*c?t*'", {}},         // ... never any character
        {"英文 like '*I'm*'", {3}},        // a lone apostrophe inside the text
        {"英文 like '*What''s*'", {2}},    // a doubled one
        {"英文 like '*'", {1, 2, 3, 4, 5}}, // a null never matches
        {"ID =2 and [书页号] = '10'", {2}},
        {"ID =2 and [书页号] = '2'", {}},
        {"", {1, 2, 3, 4, 5, 6}},
    };
    for (const Case &c : cases) {
        RecordSet rs = sampleItems();
        ASSERT_TRUE(rs.setFilter(c.criterion)) << c.criterion;
        EXPECT_EQ(visibleIds(rs), c.ids) << "filter " << c.criterion;
        EXPECT_EQ(rs.recordCount(), c.ids.size()) << c.criterion;

        // The same criterion as a find walks the same rows.
        RecordSet all = sampleItems();
        QList<int> found;
        all.moveFirst();
        // find stops on the first match at or after the current row, so moveNext is needed to step
        // past it. Once no match is left the cursor sits at eof and the loop ends.
        while (all.find(c.criterion)) {
            found << all.value("ID").toInt();
            all.moveNext();
        }
        EXPECT_TRUE(all.eof());
        EXPECT_EQ(found, c.ids) << "find " << c.criterion;
    }
}

TEST(RecordSet, FindStartsAtTheCurrentRowAndEndsAfterTheLast)
{
    RecordSet rs = sampleItems();
    rs.setAbsolutePosition(3);
    EXPECT_TRUE(rs.find("关联序号 =7"));
    EXPECT_EQ(rs.value("ID").toInt(), 3) << "the current row itself counts";
    rs.moveNext();
    EXPECT_FALSE(rs.find("关联序号 =7"));
    EXPECT_TRUE(rs.eof());

    // A find works within the filter and order in force.
    ASSERT_TRUE(rs.setFilter("书页号 = '2'"));
    ASSERT_TRUE(rs.setSort("顺序"));
    EXPECT_TRUE(rs.find("点击执行='播放录音'"));
    // After setSort the search starts at the first row of the new order. Of the filtered IDs 1 and
    // 3, ID 3 has 顺序 1 and so comes first. ID 5 lies outside the filter and is not found.
    EXPECT_EQ(rs.value("ID").toInt(), 3);
    EXPECT_FALSE(rs.find("ID=5"));
}

TEST(RecordSet, SortsTextAsTextAndNumbersAsNumbers)
{
    RecordSet rs = sampleItems();
    ASSERT_TRUE(rs.setSort("书页号, 顺序"));
    // Page numbers as text order "1" < "10" < "2". Within page "1", the null 顺序 of ID 6 comes
    // before the 3 of ID 5.
    EXPECT_EQ(visibleIds(rs), (QList<int>{6, 5, 2, 4, 3, 1})) << "page \"10\" before \"2\"; null 顺序 first";
    ASSERT_TRUE(rs.setSort("顺序 DESC, ID"));
    // Descending puts 3 (ID 5) first, breaks the tie at 2 by ID (1, then 4), and puts the null of
    // ID 6 last.
    EXPECT_EQ(visibleIds(rs), (QList<int>{5, 1, 4, 2, 3, 6}));

    // Filter and sort together; clearing the sort restores table order.
    ASSERT_TRUE(rs.setFilter("项目类别 = '单词'"));
    ASSERT_TRUE(rs.setSort("书页号, 顺序"));
    EXPECT_EQ(visibleIds(rs), (QList<int>{2, 3}));
    ASSERT_TRUE(rs.setSort(""));
    ASSERT_TRUE(rs.setFilter(""));
    EXPECT_EQ(visibleIds(rs), (QList<int>{1, 2, 3, 4, 5, 6}));
}

TEST(RecordSet, CloneHasItsOwnCursorFilterAndSortButSharesEdits)
{
    RecordSet rs = sampleItems();
    ASSERT_TRUE(rs.setFilter("书页号 = '2'"));
    rs.moveLast();
    RecordSet c = rs.clone();
    // A clone starts with no filter and all six rows, whatever filter the original has.
    EXPECT_EQ(c.filter(), "");
    EXPECT_EQ(c.recordCount(), 6);
    ASSERT_TRUE(c.setFilter("英文 like '*cat*'"));
    ASSERT_TRUE(c.setSort("书页号, 顺序"));
    // Among the like-cat rows 2, 4 and 5, ID 5 on page "1" sorts before page "10", where 顺序 puts
    // ID 2 ahead of ID 4.
    EXPECT_EQ(visibleIds(c), (QList<int>{5, 2, 4}));
    EXPECT_EQ(rs.recordCount(), 2) << "the original keeps its filter";
    // moveLast on the filtered set of two rows left the original at position 2.
    EXPECT_EQ(rs.absolutePosition(), 2) << "and its row";

    rs.moveFirst();
    ASSERT_TRUE(rs.find("ID=3"));
    ASSERT_TRUE(rs.setValue("英文", "changed"));
    ASSERT_TRUE(c.setFilter("ID=3"));
    // The value written through the original is read back through the clone, so both share the
    // same rows.
    EXPECT_EQ(c.value("英文").toString(), "changed");
}

TEST(RecordSet, UnknownCriteriaAreRefused)
{
    // Each one falls outside the grammar: another operator, a stray or unclosed quote, an unknown
    // field, or, a bare word where a number belongs, and an unquoted pattern.
    const char *bad[] = {"ID > 3", "书页号 = 2'", "书页号 = '2", "nosuchfield = 1", "ID = 1 or ID = 2", "ID = abc",
                         "英文 like cat"};
    for (const char *criterion : bad) {
        RecordSet rs = sampleItems();
        ASSERT_TRUE(rs.setFilter("ID=1"));
        // A debug build stops on it; a release build refuses it and keeps the filter.
        EXPECT_DEBUG_DEATH(EXPECT_FALSE(rs.setFilter(criterion)), "refused") << criterion;
        EXPECT_EQ(rs.filter(), "ID=1");
        EXPECT_EQ(rs.recordCount(), 1);
        rs.moveFirst();
        EXPECT_DEBUG_DEATH(EXPECT_FALSE(rs.find(criterion)), "refused") << criterion;
    }
    RecordSet rs = sampleItems();
    // Sort keys are checked too, and one unknown field name refuses the whole sort.
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(rs.setSort("书页号, 页码")), "refused");
}

TEST(RecordSet, LiteralsReadBackAsExactlyTheValueWritten)
{
    // Numbers that a six-digit format would round ("1.23457e+06") or write with an exponent.
    const std::vector<double> values = {1234567, 2147483647, -2147483648.0, 0.1, 3.5, 1e15, 123456789012345678.0, -7};
    std::vector<QVariantList> rows;
    for (size_t i = 0; i < values.size(); ++i)
        rows.push_back({static_cast<int>(i), values[i], QStringLiteral("it's %1").arg(i)});
    RecordSet rs({"ID", "关联序号", "英文"}, rows);
    for (size_t i = 0; i < values.size(); ++i) {
        rs.moveFirst();
        // numberLiteral must write each value so that the parsed criterion equals the stored
        // double exactly; otherwise find would miss row i.
        EXPECT_TRUE(rs.find(QStringLiteral("关联序号 =") + RecordSet::numberLiteral(values[i])))
            << RecordSet::numberLiteral(values[i]).toStdString();
        EXPECT_EQ(rs.value("ID").toInt(), static_cast<int>(i));
        rs.moveFirst();
        // textLiteral quotes the text so that its apostrophe survives the round trip.
        EXPECT_TRUE(rs.find(QStringLiteral("英文 = ") + RecordSet::textLiteral(QStringLiteral("it's %1").arg(i))));
        EXPECT_EQ(rs.value("ID").toInt(), static_cast<int>(i));
    }
    EXPECT_EQ(RecordSet::numberLiteral(1234567), QStringLiteral("1234567"));
}
