#pragma once
// An SQLite file system that reads a protected file (see mdlDesA) as its deciphered bytes,
// without writing a deciphered copy anywhere: each read deciphers in memory the enciphered
// blocks it covers. A database opened through it is read-only.

#include <QByteArray>
#include <QString>

#include <memory>

namespace korvana {

class CipheredFileVfs
{
public:
    // Registers the file system under a name of its own (never as the default). Main
    // databases opened through it are protected files under keyHex at sizeFactor; other
    // files SQLite needs (temporary files for sorting) go to the default file system.
    CipheredFileVfs(const QString &keyHex, int sizeFactor);
    // Unregisters it: every connection opened through it must be closed first.
    ~CipheredFileVfs();
    CipheredFileVfs(const CipheredFileVfs &) = delete;
    CipheredFileVfs &operator=(const CipheredFileVfs &) = delete;

    // The name to pass to sqlite3_open_v2; empty when it could not be registered.
    QByteArray name() const;
    // The first count bytes of the protected file at path, deciphered as SQLite reads them
    // through this file system: fewer for a shorter file, none when it cannot be read.
    QByteArray head(const QString &path, int count) const;

    struct State;

private:
    std::unique_ptr<State> m_state; // the registered file system and its key
};

} // namespace korvana
