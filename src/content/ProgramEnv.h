#pragma once
// Where the program lives and what time it is: the two facts every module asks the
// platform for. Both can be replaced by tests (a temporary program folder, a fake clock).

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>

namespace korvana {

// The folder beside the executable that holds the book, the settings file and the diaries.
QString programFolder();
// A file or folder name inside programFolder().
QString programPath(const QString &name);
// The executable's name without folder and extension ("KorvanaMain").
QString executableBaseName();

// Tests point the program at a temporary folder and a fixed executable name.
// An empty text restores the default (the running executable's).
void setProgramFolder(const QString &folder);
void setExecutableBaseName(const QString &name);

// Wall clock and monotonic clock behind one interface so tests can set the time.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual qint64 monotonicMs() const = 0;
};

Clock &clock();
// Installs a clock (not owned); nullptr restores the system clock.
void setClock(Clock *clock);

// A clock that stands still until a test moves it.
class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime start) : m_now(std::move(start)) {}
    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonic; }
    void set(const QDateTime &t) { m_now = t; }
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_monotonic += ms;
    }

private:
    QDateTime m_now;
    qint64 m_monotonic = 0;
};

// The program's random source. Each draw that must not repeat a pattern reseeds it from
// the clock first, so a fake clock makes the draws repeatable in tests.
QRandomGenerator &random();
void reseedRandomFromClock();
// A whole number from 0 to bound - 1 (0 when bound <= 0).
int randomBelow(int bound);

} // namespace korvana
