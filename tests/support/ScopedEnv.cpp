/*
 * Saves each variable's state the first time it is changed, so that restore, called by the
 * destructor or earlier, puts back the state from before any change.
 */
#include "ScopedEnv.h"

#include <QtGlobal>

#include <algorithm>

namespace korvana::test {

ScopedEnv::~ScopedEnv()
{
    restore();
}

void ScopedEnv::remember(const char *name)
{
    const auto known = std::find_if(m_saved.begin(), m_saved.end(), [&](const Saved &s) { return s.name == name; });
    // A name already remembered keeps its first saved state, not the one from a later set.
    if (known != m_saved.end())
        return;
    Saved s{QByteArray(name), std::nullopt};
    if (qEnvironmentVariableIsSet(name))
        s.value = qgetenv(name);
    m_saved.push_back(std::move(s));
}

void ScopedEnv::set(const char *name, const QByteArray &value)
{
    remember(name);
    qputenv(name, value);
}

void ScopedEnv::unset(const char *name)
{
    remember(name);
    qunsetenv(name);
}

void ScopedEnv::restore()
{
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->value)
            qputenv(it->name.constData(), *it->value);
        else
            qunsetenv(it->name.constData());
    }
    // Clearing lets later sets remember afresh and keeps the destructor from restoring twice.
    m_saved.clear();
}

} // namespace korvana::test
