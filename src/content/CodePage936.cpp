#include "content/CodePage936.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace korvana::cp936 {
namespace {

// One conversion descriptor per direction, shared and guarded: iconv_open is costly
// and conversions are short.
class Converter
{
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts one unit of input at a time only when a sequence fails, so invalid
    // input costs nothing on the common path.
    template <typename OnInvalid>
    QByteArray convert(const char *in, size_t inLeft, size_t unit, OnInvalid onInvalid)
    {
        std::lock_guard lock(m_mutex);
        QByteArray out;
        out.resize(static_cast<qsizetype>(inLeft * 2 + 8));
        char *inPtr = const_cast<char *>(in);
        size_t outLeft = static_cast<size_t>(out.size());
        char *outPtr = out.data();
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            size_t r = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            if (r != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG) {
                const auto used = outPtr - out.data();
                out.resize(out.size() * 2);
                outPtr = out.data() + used;
                outLeft = static_cast<size_t>(out.size() - used);
                continue;
            }
            // EILSEQ or EINVAL: replace the offending unit and go on after it.
            const QByteArray repl = onInvalid();
            if (outLeft < static_cast<size_t>(repl.size())) {
                const auto used = outPtr - out.data();
                out.resize(out.size() * 2 + repl.size());
                outPtr = out.data() + used;
                outLeft = static_cast<size_t>(out.size() - used);
            }
            memcpy(outPtr, repl.constData(), static_cast<size_t>(repl.size()));
            outPtr += repl.size();
            outLeft -= static_cast<size_t>(repl.size());
            const size_t skip = std::min(unit, inLeft);
            inPtr += skip;
            inLeft -= skip;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(outPtr - out.data());
        return out;
    }

private:
    iconv_t m_cd;
    std::mutex m_mutex;
};

Converter &toCp936()
{
    static Converter c("CP936", "UTF-16LE");
    return c;
}

Converter &fromCp936()
{
    static Converter c("UTF-16LE", "CP936");
    return c;
}

} // namespace

QByteArray encode(QStringView text)
{
    if (text.isEmpty() || !toCp936().valid())
        return {};
    // A surrogate pair is one character: skipping two units after a failure would be
    // wrong for a lone surrogate, so the failing unit alone is skipped.
    return toCp936().convert(reinterpret_cast<const char *>(text.utf16()),
                             static_cast<size_t>(text.size()) * 2, 2,
                             [] { return QByteArray("?"); });
}

QString decode(QByteArrayView bytes)
{
    if (bytes.isEmpty() || !fromCp936().valid())
        return {};
    static const QByteArray replacement("\xFD\xFF", 2); // U+FFFD in UTF-16LE
    const QByteArray utf16 = fromCp936().convert(bytes.data(), static_cast<size_t>(bytes.size()), 1,
                                                 [] { return replacement; });
    return QString(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2);
}

} // namespace korvana::cp936
