#pragma once
// The English and Chinese texts of one item of the book in memory (rsShuYeXiangMu), found by
// its ID through a cursor of its own, so the reader's filter and current row stay as they are.

#include <QString>
#include <QVariant>

#include <optional>

namespace korvana {

struct ItemTextPair
{
    QVariant english; // 英文, may be null
    QVariant chinese; // 中文描述, may be null
};

class ItemTexts
{
public:
    // The texts of the item with this ID; nothing when the book has no such item.
    static std::optional<ItemTextPair> find(qlonglong id);
    // Changes the texts of the item in memory; false when the book has no such item.
    static bool set(qlonglong id, const QVariant &english, const QVariant &chinese);
};

} // namespace korvana
