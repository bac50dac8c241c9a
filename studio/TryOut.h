#pragma once
// "试读": the reader started on the book just built. The reader takes its book from the
// folder it lies in, so a try-out folder inside the book's folder holds the built book, the
// reader's executable (a hard link, or a copy where links cannot be made) and links to the
// rest of the program folder (sounds, movies); its settings and diary stay in that folder.

#include <QObject>
#include <QProcess>
#include <QString>

namespace korvana::studio {

class TryOut : public QObject
{
    Q_OBJECT
public:
    explicit TryOut(QObject *parent = nullptr);
    ~TryOut() override;

    // The reader's executable: `reader` when given, else KorvanaMain beside this program.
    static QString findReader(const QString &reader);

    // Prepares bookFolder/试读 with `builtBook` as its korvana.dat and starts the reader
    // there (a reader still running from an earlier try-out is ended first). False with
    // error set when it cannot.
    bool start(const QString &readerExecutable, const QString &builtBook, const QString &bookFolder, QString &error);
    bool running() const { return m_reader.state() != QProcess::NotRunning; }

private:
    QProcess m_reader; // the reader, ended with the studio
};

} // namespace korvana::studio
