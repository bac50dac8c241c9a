#pragma once
// The block cipher: AES (FIPS 197) used block by block (electronic codebook mode, no
// chaining, no initialisation vector), with keys of 128, 192 or 256 bits. The AES
// transform itself is OpenSSL's; this class keeps the array rules (zero fill of the last
// block, the optional length block) and the error results the rest of the program uses.

#include <QByteArray>
#include <QString>

#include <memory>

class clsDesA
{
public:
    clsDesA();
    ~clsDesA();
    clsDesA(const clsDesA &) = delete;
    clsDesA &operator=(const clsDesA &) = delete;

    // keyBits 128, 192 or 256 takes the first 16, 24 or 32 bytes of key (missing bytes
    // count as zero) and returns 0. Any other value leaves the key unchanged, sets error
    // number 1 and returns 1.
    int SetCipherKey(const QByteArray &key, int keyBits);
    // The pass phrase's code page 936 bytes, cut or zero-filled to 32 bytes, as key.
    int SetCipherKeyString(const QString &passPhrase, int keyBits);

    // One 16-byte block from one array to the other at the given offsets. A block that
    // does not fit in either array is left alone.
    void BlockEncrypt(const QByteArray &plaintext, QByteArray &ciphertext, qsizetype inOffset,
                      qsizetype outOffset);
    void BlockDecrypt(QByteArray &plaintext, const QByteArray &ciphertext, qsizetype inOffset,
                      qsizetype outOffset);

    // The ciphertext is the plaintext rounded up to whole blocks, the last one filled with
    // zero bytes. A nonzero append flag adds one block whose last byte is the length of the
    // final partial block. lowerBound is the first index of the caller's array: only
    // zero-based arrays are accepted (error number 1 otherwise). Returns 0 on success.
    int ArrayEncrypt(const QByteArray &plaintext, QByteArray &ciphertext, int append,
                     int lowerBound = 0);
    // A ciphertext whose length is not a multiple of 16 returns 255 and leaves the
    // plaintext empty. With the append flag the length block cuts the plaintext, and a
    // length above 15 returns 1.
    int ArrayDecrypt(QByteArray &plaintext, const QByteArray &ciphertext, int append,
                     int lowerBound = 0);

    // Enciphers (encrypt) or deciphers whole blocks in place: length must be a multiple of 16.
    // The protected-file regions go this way, with no copy in and out of arrays. Returns
    // false, leaving the data alone, for a length that is not whole blocks.
    bool TransformInPlace(bool encrypt, char *data, qsizetype length);

    // The last error: 0 and an empty text when the last call succeeded.
    int errorNumber() const { return m_errorNumber; }
    const QString &errorText() const { return m_errorText; }

    static constexpr int kBlockSize = 16;

private:
    struct Contexts;
    void setError(int number, const char *text);
    void clearError();
    // Runs the transform over whole blocks; in and out may be the same memory.
    bool transform(bool encrypt, const unsigned char *in, unsigned char *out, qsizetype length);

    std::unique_ptr<Contexts> m_ctx;
    int m_keyBits = 128;
    int m_errorNumber = 0;
    QString m_errorText;
};
