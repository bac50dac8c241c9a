// A day of the study diary as arbitrary file content: every line is deciphered, checked and
// shown, or shown as tampered with.
#include "FuzzSupport.h"

#include "records/StudyRecords.h"

using namespace korvana::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool quiet = (quietQt(), true);
    (void)quiet;
    const QByteArray bytes = bytesOf(data, size);
    const QString path = scratchFile(QStringLiteral("2024_03_15.txt"), bytes);
    const QString shown = mdlFileBinText::ReadDayRecordsFromFile(path, QStringLiteral("2024_03_15"));
    // Every line with something on it is shown, as its record or as tampered with; a file
    // of blank lines shows nothing. (Only plain ASCII counts here: a stray lead byte of a
    // double-byte character may decode to nothing.)
    bool anyLine = false;
    for (const char c : bytes)
        anyLine = anyLine || (c > ' ' && c < 0x7F);
    if (anyLine)
        require(!shown.isEmpty(), "a line with something on it is shown");
    return 0;
}
