/*
 * Wraps two OpenSSL AES-ECB contexts, one per direction, which SetCipherKey always re-keys
 * together and which run with padding off, so every update must be fed whole 16-byte blocks. The
 * block, array and in-place entry points all end in transform, which feeds the bytes to the chosen
 * context in steps and checks that each step came back in full. The error number and text change
 * only in the key and array calls: set for a bad key size or lowerBound, cleared when such a call
 * gets past its checks.
 */
#include "content/clsDesA.h"

#include "content/CodePage936.h"

#include <openssl/evp.h>

#include <cstring>

// Defined only here, so the header needs no OpenSSL types; the destructor frees both contexts.
struct clsDesA::Contexts
{
    EVP_CIPHER_CTX *enc = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX *dec = EVP_CIPHER_CTX_new();
    ~Contexts()
    {
        EVP_CIPHER_CTX_free(enc);
        EVP_CIPHER_CTX_free(dec);
    }
};

namespace {

const EVP_CIPHER *cipherFor(int keyBits)
{
    switch (keyBits) {
    case 128:
        return EVP_aes_128_ecb();
    case 192:
        return EVP_aes_192_ecb();
    case 256:
        return EVP_aes_256_ecb();
    default:
        return nullptr;
    }
}

bool initContexts(EVP_CIPHER_CTX *enc, EVP_CIPHER_CTX *dec, int keyBits, const unsigned char *key)
{
    const EVP_CIPHER *cipher = cipherFor(keyBits);
    if (!cipher)
        return false;
    if (EVP_EncryptInit_ex(enc, cipher, nullptr, key, nullptr) != 1
        || EVP_DecryptInit_ex(dec, cipher, nullptr, key, nullptr) != 1)
        return false;
    // With padding off, an update given a partial block keeps those bytes back instead of emitting
    // them, which transform detects as a short output.
    EVP_CIPHER_CTX_set_padding(enc, 0);
    EVP_CIPHER_CTX_set_padding(dec, 0);
    return true;
}

} // namespace

clsDesA::clsDesA() : m_ctx(std::make_unique<Contexts>())
{
    // Until a key is set the cipher works with a 128-bit key of zero bytes.
    const unsigned char zero[16] = {};
    initContexts(m_ctx->enc, m_ctx->dec, 128, zero);
}

clsDesA::~clsDesA() = default;

void clsDesA::setError(int number, const char *text)
{
    m_errorNumber = number;
    m_errorText = QString::fromLatin1(text);
}

void clsDesA::clearError()
{
    m_errorNumber = 0;
    m_errorText.clear();
}

int clsDesA::SetCipherKey(const QByteArray &key, int keyBits)
{
    if (!cipherFor(keyBits)) {
        setError(1, "cDesAa.SetCipherKey - Illegal KeyBits Value");
        return 1;
    }
    unsigned char bytes[32] = {};
    // At most keyBits/8 bytes are copied: a 5-byte key at 128 bits gives those 5 bytes followed by
    // 11 zero bytes.
    std::memcpy(bytes, key.constData(), static_cast<size_t>(std::min<qsizetype>(key.size(), keyBits / 8)));
    initContexts(m_ctx->enc, m_ctx->dec, keyBits, bytes);
    m_keyBits = keyBits;
    clearError();
    return 0;
}

int clsDesA::SetCipherKeyString(const QString &passPhrase, int keyBits)
{
    QByteArray key = korvana::cp936::encode(passPhrase).left(32);
    // Zero-filling to 32 bytes keeps the copy in SetCipherKey inside the array for every allowed
    // key size.
    key.append(32 - key.size(), '\0');
    return SetCipherKey(key, keyBits);
}

bool clsDesA::transform(bool encrypt, const unsigned char *in, unsigned char *out, qsizetype length)
{
    if (length <= 0)
        return true;
    EVP_CIPHER_CTX *ctx = encrypt ? m_ctx->enc : m_ctx->dec;
    int produced = 0;
    // EVP takes int lengths; regions here are far below 2 GB, but stay safe for any size.
    while (length > 0) {
        // The 1 << 30 cap is a multiple of 16, so every step but the last stays on block
        // boundaries.
        const int step = static_cast<int>(std::min<qsizetype>(length, 1 << 30));
        const int ok = encrypt ? EVP_EncryptUpdate(ctx, out, &produced, in, step)
                               : EVP_DecryptUpdate(ctx, out, &produced, in, step);
        // A short output means part of a block stayed buffered in the context.
        if (ok != 1 || produced != step)
            return false;
        in += step;
        out += step;
        length -= step;
    }
    return true;
}

bool clsDesA::TransformInPlace(bool encrypt, char *data, qsizetype length)
{
    if (length < 0 || length % kBlockSize != 0)
        return false;
    auto *bytes = reinterpret_cast<unsigned char *>(data);
    return transform(encrypt, bytes, bytes, length);
}

void clsDesA::BlockEncrypt(const QByteArray &plaintext, QByteArray &ciphertext, qsizetype inOffset,
                           qsizetype outOffset)
{
    if (inOffset < 0 || outOffset < 0 || inOffset + kBlockSize > plaintext.size()
        || outOffset + kBlockSize > ciphertext.size())
        return;
    unsigned char block[kBlockSize];
    // Reading from a local copy lets plaintext and ciphertext be the same array even when the two
    // blocks overlap.
    std::memcpy(block, plaintext.constData() + inOffset, kBlockSize);
    transform(true, block, reinterpret_cast<unsigned char *>(ciphertext.data()) + outOffset, kBlockSize);
}

void clsDesA::BlockDecrypt(QByteArray &plaintext, const QByteArray &ciphertext, qsizetype inOffset,
                           qsizetype outOffset)
{
    if (inOffset < 0 || outOffset < 0 || inOffset + kBlockSize > ciphertext.size()
        || outOffset + kBlockSize > plaintext.size())
        return;
    unsigned char block[kBlockSize];
    std::memcpy(block, ciphertext.constData() + inOffset, kBlockSize);
    transform(false, block, reinterpret_cast<unsigned char *>(plaintext.data()) + outOffset, kBlockSize);
}

int clsDesA::ArrayEncrypt(const QByteArray &plaintext, QByteArray &ciphertext, int append, int lowerBound)
{
    if (lowerBound != 0) {
        setError(1, "cDesAa.ArrayEncrypt - plaintext must be zero based array");
        return 1;
    }
    clearError();
    const qsizetype length = plaintext.size();
    const qsizetype whole = length / kBlockSize * kBlockSize;
    const qsizetype rest = length - whole;
    // For 37 bytes: whole 32, rest 5, padded 48, and 64 bytes in all with the append flag.
    const qsizetype padded = whole + (rest ? kBlockSize : 0);
    ciphertext = QByteArray(padded + (append ? kBlockSize : 0), '\0');
    auto *out = reinterpret_cast<unsigned char *>(ciphertext.data());
    transform(true, reinterpret_cast<const unsigned char *>(plaintext.constData()), out, whole);
    if (rest) {
        unsigned char block[kBlockSize] = {};
        std::memcpy(block, plaintext.constData() + whole, static_cast<size_t>(rest));
        transform(true, block, out + whole, kBlockSize);
    }
    if (append) {
        unsigned char block[kBlockSize] = {};
        // rest is 0 when the plaintext was whole blocks, so the length block is then all zeros
        // before enciphering.
        block[kBlockSize - 1] = static_cast<unsigned char>(rest);
        transform(true, block, out + padded, kBlockSize);
    }
    return 0;
}

int clsDesA::ArrayDecrypt(QByteArray &plaintext, const QByteArray &ciphertext, int append, int lowerBound)
{
    if (lowerBound != 0) {
        setError(1, "cDesAa.ArrayDecrypt - ciphertext must be zero based array");
        return 1;
    }
    clearError();
    const qsizetype length = ciphertext.size();
    if (length % kBlockSize != 0) {
        plaintext.clear();
        // This result leaves the error number at 0.
        return 255;
    }
    plaintext = QByteArray(length, '\0');
    transform(false, reinterpret_cast<const unsigned char *>(ciphertext.constData()),
              reinterpret_cast<unsigned char *>(plaintext.data()), length);
    if (!append)
        return 0;

    // The last block holds the length of the final partial block of the plaintext.
    if (length < kBlockSize)
        return 1;
    const int rest = static_cast<unsigned char>(plaintext.at(length - 1));
    if (rest > kBlockSize - 1)
        return 1;
    // The length block is dropped, and so is the zero fill of the last data block: 64 bytes with
    // rest 5 keep 64 - 16 - 11 = 37, and rest 0 keeps 48.
    const qsizetype kept = length - kBlockSize - (rest ? kBlockSize - rest : 0);
    if (kept < 0)
        return 1;
    plaintext.truncate(kept);
    return 0;
}
