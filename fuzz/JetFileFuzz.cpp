// The Jet 4.0 book reader with arbitrary bytes, as a deciphered korvana.dat (or a .mdb given
// to korvana-book) may hold anything. Properties: it never crashes or reads past the file;
// it reads a book whole (all three tables) or says why it did not.
#include "FuzzSupport.h"

#include "content/JetBook.h"

using namespace korvana::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool quiet = (quietQt(), true);
    (void)quiet;
    const QString path = scratchFile(QStringLiteral("book.mdb"), bytesOf(data, size));
    QString error;
    const std::optional<korvana::jetbook::Sets> sets = korvana::jetbook::readBook(path, &error);
    require(sets.has_value() == error.isEmpty(), "a book that is not read says why, and only then");
    if (sets)
        require(sets->pages.isOpen() && sets->items.isOpen() && sets->audio.isOpen(), "a book is read whole");
    return 0;
}
