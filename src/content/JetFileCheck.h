#pragma once
// The checks the program makes on a Jet 4.0 file itself before the mdbtools library reads
// it: the kind and whole pages, the database password (Debian's mdbtools deciphers pages but
// never checks it), and the catalogue's usage map (which the library walks as it opens and
// would follow past its end).

#include <QString>

namespace korvana {

class JetFileCheck
{
public:
    // Reads the file at path once and checks it; false, with error() saying why, for a file
    // that is no Jet 4.0 database, is cut short, has another database password than
    // password (an empty stored password admits any), or has a damaged catalogue.
    bool check(const QString &path, const QString &password);

    QString error() const { return m_error; }
    // Whether the file's pages are enciphered (RC4 under the database key).
    bool encrypted() const { return m_databaseKey != 0; }
    // Bytes of the file, the bound of anything it claims.
    qint64 size() const { return m_size; }

private:
    QString m_error;          // why the last check failed
    quint32 m_databaseKey = 0; // the key enciphering the pages; 0 when they are plain
    qint64 m_size = 0;        // bytes of the checked file
};

} // namespace korvana
