/*
 * Checks the clsDesA block cipher and the mdlDesA helpers against fixed vectors and round trips.
 * Single 16-byte blocks are enciphered under each key size and at offsets inside larger arrays.
 * Whole arrays are then enciphered with zero fill and an optional appended length block, and
 * broken input and bad arguments must be refused with the expected codes and messages. The mdlDesA
 * tests cover hex conversion of bytes and text, CipherHex in both directions with its
 * trailing-zero rule and key cutting and filling, DeriveKeyHex, and the fixed form of the two
 * keys.
 */
#include "content/clsDesA.h"
#include "content/mdlDesA.h"

#include <gtest/gtest.h>

namespace {

// Lets expected blocks be written as hex literals, exactly as the vectors give them.
QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(digits);
}

// Gives bytes 0, 1, …, n-1, so n = 16 yields the key 000102…0F used by the vectors.
QByteArray counting(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>(i);
    return b;
}

} // namespace

TEST(clsDesA, Fips197ExampleVectorsForEveryKeySize)
{
    struct Case
    {
        int bits;
        const char *cipher;
    };
    // Each key size enciphers the same plaintext to its own block; the key is counting(bits / 8),
    // so the 192-bit case uses bytes 00 through 17.
    const Case cases[] = {
        {128, "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {192, "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {256, "8ea2b7ca516745bfeafc49904b496089"},
    };
    const QByteArray plain = hex("00112233445566778899aabbccddeeff");
    for (const Case &c : cases) {
        clsDesA aes;
        // A return of 0 means the bit count was accepted; the other tests show 1 for a refused
        // count.
        ASSERT_EQ(aes.SetCipherKey(counting(c.bits / 8), c.bits), 0);
        QByteArray out(16, '\0');
        // The last two arguments are offsets into the input and the output array; the offset test
        // below enciphers from offset 3 into offset 4.
        aes.BlockEncrypt(plain, out, 0, 0);
        EXPECT_EQ(out, hex(c.cipher)) << c.bits;
        QByteArray back(16, '\0');
        // BlockDecrypt takes the plaintext destination first and the cipher source second, the
        // same order as BlockEncrypt's plaintext then ciphertext.
        aes.BlockDecrypt(back, out, 0, 0);
        EXPECT_EQ(back, plain) << c.bits;
    }
}

TEST(clsDesA, IllegalKeyBitsKeepsTheKeyAndReportsTheError)
{
    clsDesA aes;
    aes.SetCipherKey(counting(16), 128);
    // 100 is not an accepted size, so the call returns 1 and the 128-bit key set before stays in
    // force: the block below still matches the 128-bit vector.
    EXPECT_EQ(aes.SetCipherKey(QByteArray(32, 'x'), 100), 1);
    EXPECT_EQ(aes.errorNumber(), 1);
    EXPECT_EQ(aes.errorText(), QStringLiteral("cDesAa.SetCipherKey - Illegal KeyBits Value"));
    QByteArray out(16, '\0');
    aes.BlockEncrypt(hex("00112233445566778899aabbccddeeff"), out, 0, 0);
    EXPECT_EQ(out, hex("69c4e0d86a7b0430d8cdb78070b4c55a"));
}

TEST(clsDesA, BlocksAtOffsetsAndOutOfRangeBlocksLeftAlone)
{
    clsDesA aes;
    aes.SetCipherKey(counting(16), 128);
    // Three filler bytes put the block at offset 3 of the input; 20 output bytes leave room for a
    // block at offset 4.
    const QByteArray plain = QByteArray("xxx") + hex("00112233445566778899aabbccddeeff");
    QByteArray out(20, 'z');
    aes.BlockEncrypt(plain, out, 3, 4);
    EXPECT_EQ(out.mid(4), hex("69c4e0d86a7b0430d8cdb78070b4c55a"));
    EXPECT_EQ(out.left(4), QByteArray("zzzz"));
    QByteArray small(10, 'q');
    // A 10-byte output cannot hold a block at offset 0, so nothing is written and every 'q' stays.
    aes.BlockEncrypt(plain, small, 0, 0);
    EXPECT_EQ(small, QByteArray(10, 'q'));
}

TEST(clsDesA, ArrayLengthsZeroFillAndAppendBlock)
{
    clsDesA aes;
    aes.SetCipherKey(counting(16), 128);
    struct Case
    {
        int plain, append, cipher;
    };
    // Each case gives plaintext length, append flag and expected cipher length. Without the flag
    // the length rounds up to whole 16-byte blocks (17 gives 32, 0 gives 0); with it one more
    // block follows (1 gives 32, 16 gives 32, 17 gives 48).
    const Case cases[] = {{0, 0, 0}, {1, 0, 16}, {16, 0, 16}, {17, 0, 32}, {1, 1, 32}, {16, 1, 32}, {17, 1, 48}};
    for (const Case &c : cases) {
        const QByteArray plain = QByteArray(c.plain, 'a');
        QByteArray cipher;
        ASSERT_EQ(aes.ArrayEncrypt(plain, cipher, c.append), 0);
        EXPECT_EQ(cipher.size(), c.cipher) << c.plain << " append " << c.append;
        QByteArray back;
        ASSERT_EQ(aes.ArrayDecrypt(back, cipher, c.append), 0);
        // With the appended block the exact length comes back; without it the zero fill stays,
        // e.g. 17 bytes come back as 32 with 15 trailing zeros.
        if (c.append)
            EXPECT_EQ(back, plain) << c.plain;
        else
            EXPECT_EQ(back, plain + QByteArray(c.cipher - c.plain, '\0')) << c.plain;
    }
    // The zero fill is enciphered as part of the block: 1 byte 'a' equals "a" + 15 zeros.
    QByteArray one, padded;
    aes.ArrayEncrypt("a", one, 0);
    aes.ArrayEncrypt(QByteArray("a") + QByteArray(15, '\0'), padded, 0);
    EXPECT_EQ(one, padded);
}

TEST(clsDesA, DecryptRefusesBrokenInput)
{
    clsDesA aes;
    QByteArray plain("keep");
    // 17 bytes is not a whole number of blocks: the result is 255 and the output is cleared even
    // though it held text.
    EXPECT_EQ(aes.ArrayDecrypt(plain, QByteArray(17, 'x'), 0), 255);
    EXPECT_TRUE(plain.isEmpty());

    // A length block claiming more than 15 bytes.
    QByteArray lengthBlock(16, '\0');
    lengthBlock[15] = 20;
    QByteArray cipher;
    // Enciphered with the flag off, the crafted block becomes the last cipher block, which a
    // decryption with the flag on reads as the length block.
    aes.ArrayEncrypt(QByteArray(16, 'b') + lengthBlock, cipher, 0);
    EXPECT_EQ(aes.ArrayDecrypt(plain, cipher, 1), 1);

    // The fourth argument is the array's lower bound; any value but 0 is refused with 1 and a
    // message, in both directions.
    EXPECT_EQ(aes.ArrayEncrypt("abc", cipher, 0, 1), 1);
    EXPECT_EQ(aes.errorText(), QStringLiteral("cDesAa.ArrayEncrypt - plaintext must be zero based array"));
    EXPECT_EQ(aes.ArrayDecrypt(plain, cipher, 0, 1), 1);
    EXPECT_EQ(aes.errorText(), QStringLiteral("cDesAa.ArrayDecrypt - ciphertext must be zero based array"));
    EXPECT_EQ(aes.errorNumber(), 1);
}

TEST(mdlDesA, HexConversions)
{
    using namespace mdlDesA;
    // Two upper-case digits per byte, with leading zeros kept.
    EXPECT_EQ(BytesToHex(QByteArray("\x00\x0f\xa0\xff", 4)), QStringLiteral("000FA0FF"));
    QByteArray bytes;
    // Upper- and lower-case digits are both accepted.
    EXPECT_TRUE(HexToBytes(bytes, QStringLiteral("000fA0Ff")));
    EXPECT_EQ(bytes, QByteArray("\x00\x0f\xa0\xff", 4));
    // An odd digit count fails and clears bytes instead of keeping the earlier result.
    EXPECT_FALSE(HexToBytes(bytes, QStringLiteral("ABC")));
    EXPECT_TRUE(bytes.isEmpty());

    EXPECT_EQ(TextToHex(QStringLiteral("abc")), QStringLiteral("616263"));
    // A double-byte character gives the same two bytes the code page 936 encoder gives for it.
    EXPECT_EQ(TextToHex(QStringLiteral("啊")), QStringLiteral("B0A1"));
    EXPECT_EQ(HexToText(QStringLiteral("7E80")), QStringLiteral("~€"));
    EXPECT_EQ(HexToText(QStringLiteral("B0A1")), QStringLiteral("啊"));
    // The digits read as bytes 61 00 62 with one digit left over; the zero byte decodes to a NUL
    // character.
    EXPECT_EQ(HexToText(QStringLiteral("6100620")), QString::fromUtf16(u"a\0b", 3)); // odd digit cut
    EXPECT_EQ(HexToText(QStringLiteral("61B0")), QStringLiteral("a")); // short double-byte tail stops
    EXPECT_EQ(HexToText(TextToHex(QStringLiteral("开始学习 ok"))), QStringLiteral("开始学习 ok"));
}

TEST(mdlDesA, CipherHexRoundTripAndTrailingZeroRule)
{
    using namespace mdlDesA;
    const QString key = TextToHex(QStringLiteral("2024_03_15"));
    const QString abc = TextToHex(QStringLiteral("abc"));
    // Mode 1 enciphers and 0 deciphers; 3 bytes fill one 16-byte block, shown as 32 digits.
    const QString sealed = CipherHex(1, key, abc, 0);
    EXPECT_EQ(sealed.size(), 32);
    // With the last argument 0 the trailing zero bytes of the fill are dropped; with 1 they stay,
    // so 6 digits of text plus 26 zero digits come back.
    EXPECT_EQ(CipherHex(0, key, sealed, 0), abc);
    EXPECT_EQ(CipherHex(0, key, sealed, 1), abc + QString(26, QLatin1Char('0')));

    // Zero bytes a plaintext ends with are lost the same way; all zeros come back whole.
    EXPECT_EQ(CipherHex(0, key, CipherHex(1, key, QStringLiteral("610000"), 0), 0), QStringLiteral("61"));
    EXPECT_EQ(CipherHex(0, key, CipherHex(1, key, QStringLiteral("0000"), 0), 0), QString(32, QLatin1Char('0')));

    // Empty input, and ciphertext of 31 or 30 digits, all give an empty result.
    EXPECT_EQ(CipherHex(0, key, QString(), 0), QString());
    EXPECT_EQ(CipherHex(0, key, sealed.left(31), 0), QString());
    EXPECT_EQ(CipherHex(0, key, sealed.left(30), 0), QString()); // not whole blocks
    // A key text differing in one character does not give the plaintext back.
    EXPECT_NE(CipherHex(0, TextToHex(QStringLiteral("2024_03_16")), sealed, 0), abc);
}

TEST(mdlDesA, KeyHandlingCutsFillsAndTreatsOddKeysAsZero)
{
    using namespace mdlDesA;
    const QString data = TextToHex(QStringLiteral("0123456789abcdef"));
    // 16 key bytes and the same key with extra bytes behave alike; a short key is zero-filled.
    EXPECT_EQ(CipherHex(1, QStringLiteral("00112233445566778899AABBCCDDEEFF"), data, 0),
              CipherHex(1, QStringLiteral("00112233445566778899AABBCCDDEEFF0102"), data, 0));
    // 0011 is filled with zeros to 16 bytes, the same as writing out 28 zero digits.
    EXPECT_EQ(CipherHex(1, QStringLiteral("0011"), data, 0),
              CipherHex(1, QStringLiteral("00110000000000000000000000000000"), data, 0));
    // A key with an odd digit count acts as 16 zero bytes, not as 00 plus fill.
    EXPECT_EQ(CipherHex(1, QStringLiteral("001"), data, 0), CipherHex(1, QString(32, QLatin1Char('0')), data, 0));
}

TEST(mdlDesA, DeriveKeyHexEnciphersTheTextUnderItself)
{
    using namespace mdlDesA;
    const QString day = QStringLiteral("2024_03_15");
    // The expected value is the text's hex form enciphered under itself as key; a 10-character
    // text fits one block, hence 32 digits.
    const QString expected = CipherHex(1, TextToHex(day), TextToHex(day), 0);
    EXPECT_EQ(expected.size(), 32);
    EXPECT_EQ(DeriveKeyHex(day), expected);
    // Repeating the call, also after deriving from another text, gives the same value, so the
    // result depends only on the text passed.
    EXPECT_EQ(DeriveKeyHex(day), expected);
    EXPECT_NE(DeriveKeyHex(QStringLiteral("2024_03_16")), expected);
    EXPECT_EQ(DeriveKeyHex(day), expected);
}

TEST(mdlDesA, KeysHaveTheirFixedForm)
{
    // 16 characters of one byte each make a 32-digit, 16-byte key.
    EXPECT_EQ(mdlDesA::ContentKeyText().size(), 16);
    EXPECT_EQ(mdlDesA::TextToHex(mdlDesA::ContentKeyText()).size(), 32);
    // The animation key is the hex form of a fixed 16-character text.
    EXPECT_EQ(mdlDesA::AnimationKeyHex(), mdlDesA::TextToHex(QStringLiteral("KQTRWMBNXHE31620")));
}
