/*
 * Keeps the three effect pictures as a single choice. Each picture's tag, copied from one of two
 * template labels, is the only record of which member is chosen, and chosen() reads it back by
 * comparing it with 选中. load() sets the pictures from the stored keys without writing anything,
 * while click() toggles a member and writes all three keys.
 */
#include "reader/EffectChoice.h"

#include "content/SettingsKeys.h"
#include "content/mdlIniFile.h"
#include "reader/ReaderControls.h"
#include "reader/ReaderWidgets.h"

#include <QLabel>

namespace korvana::reader {
namespace {

constexpr int kMembers = 3;
const QString kChosen = QStringLiteral("选中");

} // namespace

EffectChoice::EffectChoice(const ReaderControls &controls, QObject *parent) : QObject(parent), m_controls(controls)
{
    for (int member = 1; member <= kMembers; ++member)
        connect(m_controls.imgDongHua[static_cast<size_t>(member - 1)], &ClickableLabel::clicked, this,
                [this, member] { click(member); });
}

void EffectChoice::load()
{
    namespace settings = korvana::settings;
    const settings::IntKey keys[kMembers] = {settings::shuye::donghua1, settings::shuye::donghua2,
                                             settings::shuye::donghua3};
    bool found = false;
    for (int member = 1; member <= kMembers; ++member) {
        // Once a member is chosen, later members show unchosen even when their key also reads 1:
        // keys 1, 1, 0 choose member 1 only.
        const bool on = !found && settings::read(keys[member - 1]) == 1;
        found = found || on;
        show(member, on);
    }
}

void EffectChoice::click(int member)
{
    if (member < 1 || member > kMembers)
        return;
    // Clicking the chosen member clears the choice: with member 2 chosen, click(2) gives now 0 and
    // writes "0" to all three keys, while click(3) gives now 3.
    const int now = chosen() == member ? 0 : member;
    for (int j = 1; j <= kMembers; ++j) {
        show(j, j == now);
        mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("donghua%1").arg(j),
                                   j == now ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

int EffectChoice::chosen() const
{
    for (int member = 1; member <= kMembers; ++member)
        if (m_controls.imgDongHua[static_cast<size_t>(member - 1)]->property("tag").toString() == kChosen)
            return member;
    return 0;
}

void EffectChoice::show(int member, bool chosen)
{
    const QLabel *source = chosen ? m_controls.imgDongHuaXuanZe : m_controls.imgDongHuaMeiXuan;
    QLabel *picture = m_controls.imgDongHua[static_cast<size_t>(member - 1)];
    picture->setPixmap(source->pixmap());
    picture->setProperty("tag", source->property("tag"));
}

} // namespace korvana::reader
