// Protected files are checked against the layout written out here with OpenSSL directly,
// not against the program's own region arithmetic.
#include "BookFixture.h"
#include "content/FileBinText.h"
#include "content/TempFile.h"
#include "content/mdlDesA.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <gtest/gtest.h>

namespace {

// AES-128-ECB over whole blocks, straight from OpenSSL.
QByteArray aesEcb(const QByteArray &key16, const QByteArray &data)
{
    // Padding is switched off, so the output is exactly as long as the input. Callers pass whole
    // 16-byte blocks, and every region length used here (160,000 times the factor) is a multiple
    // of 16.
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char *>(key16.constData()),
                       nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    QByteArray out(data.size(), '\0');
    int n = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &n,
                      reinterpret_cast<const unsigned char *>(data.constData()), static_cast<int>(data.size()));
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// The expected protected form, chunk by chunk: head [0, c) and tail [d-c-1, d-1) of every
// chunk of at least 2c bytes enciphered, head first.
QByteArray expectedProtected(const QByteArray &plain, const QByteArray &key16, qint64 c)
{
    QByteArray out = plain;
    // Walks the data in chunks of 16,000,000 bytes, and the last chunk may be shorter. For
    // 16,400,000 bytes the second chunk is 400,000 bytes, still at least 2c = 320,000, so it is
    // enciphered too.
    for (qint64 start = 0; start < plain.size(); start += 16'000'000) {
        const qint64 d = std::min<qint64>(16'000'000, plain.size() - start);
        // A chunk shorter than 2c stays plain, and only the last chunk can be short, so the loop
        // can stop there. 319,999 bytes come out unchanged, and for 16,000,001 bytes the single
        // trailing byte stays plain.
        if (d < 2 * c)
            break;
        out.replace(start, c, aesEcb(key16, out.mid(start, c)));
        // The tail ends one byte before the chunk's end. For d = 320,001 and c = 160,000 it is
        // [160,000, 320,000), right after the head. For d exactly 2c it starts at c-1 and takes in
        // the head's last byte, which is already enciphered, so the head must go first.
        out.replace(start + d - c - 1, c, aesEcb(key16, out.mid(start + d - c - 1, c)));
    }
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // On failure, ASSERT_* leaves only this helper; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST(CipherFile, LayoutOfProtectedFilesAndRoundTrip)
{
    struct Case
    {
        const char *name;
        qint64 size;
        int factor;
    };
    const Case cases[] = {
        {"shorter than two regions", 319'999, 1},
        {"smallest enciphered chunk", 320'001, 1},
        {"exactly one chunk", 16'000'000, 1},
        {"one chunk and one byte", 16'000'001, 1},
        {"two enciphered chunks", 16'400'000, 1},
        {"animation factor", 1'000'000, 3},
        {"animation, short", 959'999, 3},
    };
    QTemporaryDir dir;
    const QByteArray keyText = "0123456789ABCDEF";
    // CipherFile and CipherProtectedBytes take the key as this hex text, while the expected layout
    // enciphers with the 16 raw key bytes.
    const QString keyHex = mdlDesA::BytesToHex(keyText);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray plain = korvana::test::randomBytes(c.size, static_cast<quint32>(c.size));
        const QString plainPath = dir.filePath(QStringLiteral("plain"));
        const QString sealedPath = dir.filePath(QStringLiteral("sealed"));
        const QString backPath = dir.filePath(QStringLiteral("back"));
        // CipherFile appends to an existing target, as the next test shows, so the previous case's
        // outputs are removed first.
        QFile::remove(sealedPath);
        QFile::remove(backPath);
        writeFile(plainPath, plain);

        EXPECT_EQ(mdlDesA::CipherFile(plainPath, keyHex, 1, c.factor, sealedPath), sealedPath);
        const QByteArray sealed = readAll(sealedPath);
        ASSERT_EQ(sealed.size(), plain.size());
        // The region length is 160,000 bytes times the factor. With factor 3 it is 480,000, so
        // 1,000,000 bytes get enciphered and 959,999 bytes (below 960,000) stay plain.
        EXPECT_TRUE(sealed == expectedProtected(plain, keyText, 160'000 * c.factor));
        // The last byte of every chunk stays plain.
        EXPECT_EQ(sealed.at(sealed.size() - 1), plain.at(plain.size() - 1));
        if (c.size > 16'000'000) {
            // Byte 15,999,999 is the last byte of the first chunk.
            EXPECT_EQ(sealed.at(15'999'999), plain.at(15'999'999));
        }

        // Mode 0 reverses mode 1 when given the same key and factor.
        mdlDesA::CipherFile(sealedPath, keyHex, 0, c.factor, backPath);
        EXPECT_TRUE(readAll(backPath) == plain);
        // In memory: the same protected form, and back.
        EXPECT_TRUE(mdlDesA::CipherProtectedBytes(plain, keyHex, 1, c.factor) == sealed);
        EXPECT_TRUE(mdlDesA::CipherProtectedBytes(sealed, keyHex, 0, c.factor) == plain);
    }
}

TEST(CipherFile, AppendsToTheTargetAndMakesATemporaryFileWhenNoneIsNamed)
{
    QTemporaryDir dir;
    const QString plainPath = dir.filePath(QStringLiteral("plain"));
    writeFile(plainPath, "short plain file");
    const QString target = dir.filePath(QStringLiteral("target"));
    writeFile(target, "head:");
    // The source is shorter than two regions, so nothing is enciphered and the key plays no part.
    // The bytes are added after the target's own.
    mdlDesA::CipherFile(plainPath, QStringLiteral("00"), 0, 1, target);
    EXPECT_EQ(readAll(target), QByteArray("head:short plain file"));

    // With no target named, the output goes to a new temporary file and its path is returned.
    const QString temp = mdlDesA::CipherFile(plainPath, QStringLiteral("00"), 0, 1, QString());
    EXPECT_TRUE(temp.endsWith(QLatin1String(".tmp")));
    EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(QLatin1String("tmp")));
    EXPECT_EQ(readAll(temp), QByteArray("short plain file"));
    QFile::remove(temp);
}

TEST(CipherFile, MissingSourceWritesNothingButReturnsTheTarget)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out"));
    EXPECT_EQ(mdlDesA::CipherFile(dir.filePath(QStringLiteral("none")), QStringLiteral("00"), 0, 1, target), target);
    // A missing source leaves a named target uncreated, yet its path is still returned. With no
    // target, the temporary file is made and stays empty.
    EXPECT_FALSE(QFile::exists(target));

    const QString temp = mdlDesA::CipherFile(dir.filePath(QStringLiteral("none")), QStringLiteral("00"), 0, 1, {});
    EXPECT_TRUE(QFile::exists(temp));
    EXPECT_EQ(QFileInfo(temp).size(), 0);
    QFile::remove(temp);
}

TEST(ReadFileChunk, OneBasedPositionsAndTheEndOfTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    writeFile(path, "abcdef");
    QByteArray b;
    // Positions start at 1, and the return value is the number of bytes read, with the buffer
    // holding just those bytes. Position 5 of six bytes gives the last two.
    EXPECT_EQ(mdlDesA::ReadFileChunk(path, b, 1, 4), 4);
    EXPECT_EQ(b, QByteArray("abcd"));
    EXPECT_EQ(mdlDesA::ReadFileChunk(path, b, 5, 4), 2);
    EXPECT_EQ(b, QByteArray("ef"));
    // Starting past the end, or at a missing file, gives a count of zero or less.
    EXPECT_LE(mdlDesA::ReadFileChunk(path, b, 7, 4), 0);
    EXPECT_LE(mdlDesA::ReadFileChunk(dir.filePath(QStringLiteral("missing")), b, 1, 4), 0);
}

TEST(TempFile, FreshEmptyFilesWithTheTmpSuffix)
{
    const QString a = mdlDataBase::LinShiWenJianMing();
    const QString b = mdlDataBase::LinShiWenJianMing();
    // Each call makes a distinct file that already exists on return, so the caller must remove it.
    EXPECT_NE(a, b);
    for (const QString &p : {a, b}) {
        EXPECT_TRUE(QFileInfo(p).fileName().startsWith(QLatin1String("tmp")));
        EXPECT_TRUE(p.endsWith(QLatin1String(".tmp")));
        EXPECT_TRUE(QFile::exists(p));
        EXPECT_EQ(QFileInfo(p).size(), 0);
        QFile::remove(p);
    }
}

TEST(TempFile, PrivateFilesInASharedFolderAreCreatedExclusively)
{
    QTemporaryDir dir;
    // Someone else placed a file and a link under the first two names the source gives.
    std::vector<int> picks = {0, 0, 0, 0, 0, /**/ 1, 1, 1, 1, 1, /**/ 2, 2, 2, 2, 2};
    std::size_t next = 0;
    const auto source = [&] { return picks.at(next++); };
    writeFile(dir.filePath(QStringLiteral("chkaaaaa.tmp")), "planted");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere")), dir.filePath(QStringLiteral("chkbbbbb.tmp"))));

    const QString made = mdlDataBase::CreatePrivateFile(dir.path(), QStringLiteral("chk"), 5, QStringLiteral(".tmp"), source);
    EXPECT_EQ(made, dir.filePath(QStringLiteral("chkccccc.tmp")));
    EXPECT_EQ(QFileInfo(made).size(), 0);
    // The new file is readable and writable by its owner only, with no group or other read or
    // write bit.
    EXPECT_EQ(QFile::permissions(made) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                          | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    QFile planted(dir.filePath(QStringLiteral("chkaaaaa.tmp")));
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
    EXPECT_EQ(planted.readAll(), QByteArray("planted"));
    // The planted file keeps its contents and the link's target is never created, so taken names
    // are passed over rather than opened.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("elsewhere")))) << "the link was followed";

    // Without a source of its own the names are random; a folder that cannot take a file
    // gives no name.
    const QString a = mdlDataBase::CreatePrivateFile(dir.path(), QStringLiteral("chk"), 5, QStringLiteral(".tmp"));
    const QString b = mdlDataBase::CreatePrivateFile(dir.path(), QStringLiteral("chk"), 5, QStringLiteral(".tmp"));
    EXPECT_NE(a, b);
    // Random names put five lowercase letters or digits between the prefix and the suffix.
    EXPECT_TRUE(QFileInfo(a).fileName().contains(QRegularExpression(QStringLiteral("^chk[a-z0-9]{5}\\.tmp$"))));
    EXPECT_TRUE(
        mdlDataBase::CreatePrivateFile(dir.filePath(QStringLiteral("no/such")), QStringLiteral("chk"), 5, QStringLiteral(".tmp"))
            .isEmpty());
}
