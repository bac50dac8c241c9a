/*
 * Reads and writes the English text and the Chinese description of one item, found by ID through a
 * cursor cloned from the shared item record set.
 */
#include "extras/ItemTexts.h"

#include "content/RecordSet.h"
#include "content/mdlDataBase.h"

namespace korvana {

namespace {

// A cursor over every item, placed on the item with this ID; nothing when there is none.
std::optional<RecordSet> cursorOn(qlonglong id)
{
    RecordSet &items = mdlDataBase::rsShuYeXiangMu();
    // A closed record set gives nothing, and no search is made.
    if (!items.isOpen())
        return std::nullopt;
    RecordSet cursor = items.clone();
    cursor.moveFirst();
    // The search starts from the first record, and no match gives nothing.
    if (!cursor.find(QStringLiteral("ID=") + QString::number(id)))
        return std::nullopt;
    return cursor;
}

} // namespace

std::optional<ItemTextPair> ItemTexts::find(qlonglong id)
{
    const std::optional<RecordSet> cursor = cursorOn(id);
    if (!cursor)
        return std::nullopt;
    return ItemTextPair{cursor->value(QStringLiteral("英文")), cursor->value(QStringLiteral("中文描述"))};
}

bool ItemTexts::set(qlonglong id, const QVariant &english, const QVariant &chinese)
{
    std::optional<RecordSet> cursor = cursorOn(id);
    // The result is false when the item is missing or either write fails; the Chinese field is not
    // written when the English write fails, but a failed Chinese write leaves the English change
    // in place.
    return cursor && cursor->setValue(QStringLiteral("英文"), english)
           && cursor->setValue(QStringLiteral("中文描述"), chinese);
}

} // namespace korvana
