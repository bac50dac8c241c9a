// korvana-book build: a protected content file from a JSON manifest.
#include "BookCommands.h"
#include "BookManifest.h"
#include "CommandSupport.h"

#include "content/mdlDataBase.h"
#include "content/mdlDesA.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace korvana::book {

int writeProtectedBook(const CommandLine &cl, const QString &plain, const QString &out, int pages)
{
    // A database is whole pages of 1024 bytes, so no chunk is ever exactly two regions long
    // (which would not decipher back); checked anyway.
    const qint64 size = QFileInfo(plain).size();
    const qint64 last = size % mdlDesA::kChunkSize;
    if (last == 2 * mdlDesA::kRegionUnit * mdlDesA::kContentSizeFactor)
        return cl.failure(QStringLiteral("the database's last chunk cannot be protected"));

    const QString part = out + QStringLiteral(".part");
    QFile::remove(part);
    QFile touch(part);
    if (!touch.open(QIODevice::WriteOnly))
        return cl.failure(QStringLiteral("cannot write '%1': %2").arg(out, touch.errorString()));
    touch.close();
    mdlDesA::CipherFile(plain, mdlDesA::TextToHex(mdlDesA::ContentKeyText()), 1, mdlDesA::kContentSizeFactor, part);
    if (QFileInfo(part).size() != size) {
        QFile::remove(part);
        return cl.failure(QStringLiteral("writing '%1' failed (disk full?)").arg(out));
    }
    // Read the result back the way the program does before calling it done.
    mdlDataBase::LoadOptions noCorrections;
    noCorrections.correctionsFile = QString();
    const bool loads = mdlDataBase::LoadContentFile(part, noCorrections);
    const int pagesRead = mdlDataBase::rsShuYe().recordCount();
    mdlDataBase::resetBook();
    if (!loads || pagesRead != pages) {
        QFile::remove(part);
        return cl.failure(QStringLiteral("the written book did not load back; '%1' left as it was").arg(out));
    }
    QFile::remove(out);
    if (!QFile::rename(part, out)) {
        QFile::remove(part);
        return cl.failure(QStringLiteral("cannot replace '%1'").arg(out));
    }
    return 0;
}

int runBuild(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Builds the protected content file OUT (korvana.dat) from the JSON manifest MANIFEST.\n"
                       "Nothing is written when the manifest has a fault; each fault is named with its place."));
    parser.addHelpOption();
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("the content file to write"), QStringLiteral("OUT"));
    parser.addOption(output);
    parser.addPositionalArgument(QStringLiteral("MANIFEST"), QStringLiteral("the book's manifest (JSON)"));
    CommandLine cl(QStringLiteral("build"), parser, args);
    if (cl.done())
        return cl.exitCode();
    if (parser.positionalArguments().size() != 1)
        return cl.usageError(QStringLiteral("expected one MANIFEST"));
    if (!parser.isSet(output) || parser.value(output).isEmpty())
        return cl.usageError(QStringLiteral("name the output with -o OUT"));
    const QString manifestPath = parser.positionalArguments().first();
    const QString out = parser.value(output);

    Manifest manifest;
    QStringList errors;
    if (!readManifest(manifestPath, manifest, errors)) {
        QTextStream err(stderr);
        for (const QString &e : errors)
            err << "korvana-book build: " << e << '\n';
        err << "korvana-book build: " << errors.size() << (errors.size() == 1 ? " fault" : " faults")
            << "; nothing written.\n";
        return 1;
    }

    QTemporaryDir work;
    if (!work.isValid())
        return cl.failure(QStringLiteral("cannot make a temporary folder"));
    const QString plain = work.filePath(QStringLiteral("content.db"));
    QString error;
    if (!writeContentDatabase(manifest, plain, error))
        return cl.failure(QStringLiteral("writing the database failed: %1").arg(error));

    if (const int failed = writeProtectedBook(cl, plain, out, static_cast<int>(manifest.pages.size())))
        return failed;
    const qint64 size = QFileInfo(out).size();
    QTextStream(stdout) << "Wrote " << out << ": " << manifest.pages.size() << " pages, " << manifest.items.size()
                        << " items, " << manifest.audio.size() << " audio tracks, " << size << " bytes.\n";
    return 0;
}

} // namespace korvana::book
