// korvana-book protect / unprotect: the protected-file format in both directions.
#include "BookCommands.h"
#include "CommandSupport.h"

#include "content/mdlDesA.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace korvana::book {
namespace {

// The shared body of protect and unprotect. protect picks the texts and CipherFile's direction: 1
// enciphers, 0 deciphers.
int cipherCommand(const QStringList &args, bool protect)
{
    const QString name = protect ? QStringLiteral("protect") : QStringLiteral("unprotect");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        protect ? QStringLiteral("Writes OUT as the protected form of the plain file IN.")
                : QStringLiteral("Writes OUT as the plain form of the protected file IN."));
    parser.addHelpOption();
    const QCommandLineOption content(QStringLiteral("content"), QStringLiteral("use the content file's key (factor 1)"));
    const QCommandLineOption animation(QStringLiteral("animation"), QStringLiteral("use the animations' key (factor 3)"));
    const QCommandLineOption keyHex(QStringLiteral("key-hex"), QStringLiteral("use this key: up to 32 hexadecimal digits"),
                                    QStringLiteral("HEX"));
    const QCommandLineOption factor(QStringLiteral("factor"),
                                    QStringLiteral("size factor: regions of 160,000 x N bytes (default 1; 3 with --animation)"),
                                    QStringLiteral("N"));
    parser.addOptions({content, animation, keyHex, factor});
    parser.addPositionalArgument(QStringLiteral("IN"), QStringLiteral("file to read"));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("file to write (replaced)"));

    CommandLine cl(name, parser, args);
    if (cl.done())
        return cl.exitCode();
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return cl.usageError(QStringLiteral("expected IN and OUT"));

    // Each set option adds 1, so any sum other than 1 is a usage error.
    const int keys = int(parser.isSet(content)) + int(parser.isSet(animation)) + int(parser.isSet(keyHex));
    if (keys != 1)
        return cl.usageError(QStringLiteral("name exactly one key: --content, --animation or --key-hex HEX"));
    QString key;
    int sizeFactor = 1;
    // The content key is its text turned into hex, with factor 1. The animation key comes as hex
    // with its own factor. --key-hex must match the same byte pattern as KeyOptions.
    if (parser.isSet(content)) {
        key = mdlDesA::TextToHex(mdlDesA::ContentKeyText());
    } else if (parser.isSet(animation)) {
        key = mdlDesA::AnimationKeyHex();
        sizeFactor = mdlDesA::kAnimationSizeFactor;
    } else {
        key = parser.value(keyHex);
        static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2}){1,16}$"));
        if (!hex.match(key).hasMatch())
            return cl.usageError(QStringLiteral("--key-hex takes 2 to 32 hexadecimal digits, an even number"));
    }
    // --factor overrides any default, including the animation factor.
    if (parser.isSet(factor)) {
        bool ok = false;
        sizeFactor = parser.value(factor).toInt(&ok);
        if (!ok || sizeFactor < 1 || sizeFactor > 50)
            return cl.usageError(QStringLiteral("--factor takes a whole number from 1 to 50"));
    }

    const QString in = files.at(0);
    const QString out = files.at(1);
    QFileInfo inInfo(in);
    if (!inInfo.isFile() || !inInfo.isReadable())
        return cl.failure(QStringLiteral("cannot read '%1'").arg(in));
    // Checked only when OUT exists. Canonical paths compare after resolving links and relative
    // parts.
    if (QFileInfo(out).exists() && QFileInfo(out).canonicalFilePath() == inInfo.canonicalFilePath())
        return cl.failure(QStringLiteral("IN and OUT are the same file"));

    // A chunk of exactly two regions makes head and tail share a byte, and enciphering it
    // cannot be undone: refuse before anything is written.
    const qint64 regions = 2 * mdlDesA::kRegionUnit * sizeFactor;
    const qint64 size = inInfo.size();
    // The size of the final chunk: the remainder when it is non-zero, a whole chunk when the size
    // is a non-zero multiple, and 0 for an empty file. For example, with chunk size C, 2C+5 bytes
    // gives 5 and 2C gives C.
    const qint64 lastChunk = size % mdlDesA::kChunkSize == 0 ? (size ? mdlDesA::kChunkSize : 0) : size % mdlDesA::kChunkSize;
    // Only protect refuses. The second test refuses every file when the chosen factor makes a
    // whole chunk exactly two regions.
    if (protect && (lastChunk == regions || mdlDesA::kChunkSize == regions))
        return cl.failure(QStringLiteral("'%1' cannot be protected: its last chunk is %2 bytes, exactly two regions, "
                                         "and would not decipher back. Add or remove a byte (e.g. pad the file).")
                              .arg(in)
                              .arg(lastChunk));

    // Written beside OUT first and renamed, so a failure never leaves half a file as OUT.
    const QString part = out + QStringLiteral(".part");
    // A stale .part is removed and created empty before CipherFile writes into it.
    QFile::remove(part);
    QFile touch(part);
    if (!touch.open(QIODevice::WriteOnly))
        return cl.failure(QStringLiteral("cannot write '%1'").arg(out));
    touch.close();
    mdlDesA::CipherFile(in, key, protect ? 1 : 0, sizeFactor, part);
    // Ciphering keeps the length, so an output of a different size marks a failed write.
    if (QFileInfo(part).size() != size) {
        QFile::remove(part);
        return cl.failure(QStringLiteral("writing '%1' failed (disk full?)").arg(out));
    }
    // OUT is removed first because QFile::rename does not replace an existing file.
    QFile::remove(out);
    if (!QFile::rename(part, out)) {
        QFile::remove(part);
        return cl.failure(QStringLiteral("cannot replace '%1'").arg(out));
    }
    return 0;
}

} // namespace

int runProtect(const QStringList &args)
{
    return cipherCommand(args, true);
}

int runUnprotect(const QStringList &args)
{
    return cipherCommand(args, false);
}

} // namespace korvana::book
