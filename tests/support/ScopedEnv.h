#pragma once
// Sets environment variables for the life of one object and puts back what was there
// before (the old value, or no variable), so that no test leaves its settings to the next
// one running in the same process.

#include <QByteArray>

#include <optional>
#include <vector>

namespace korvana::test {

class ScopedEnv
{
public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

    // Sets `name`; the first change of a name remembers its old state.
    void set(const char *name, const QByteArray &value);
    // Removes `name` until this object goes.
    void unset(const char *name);
    // Puts every variable back now; the object may be used again.
    void restore();

private:
    struct Saved
    {
        QByteArray name;                 // the variable
        std::optional<QByteArray> value; // its value before, or none when it was unset
    };
    void remember(const char *name);
    std::vector<Saved> m_saved; // in order of first change
};

} // namespace korvana::test
