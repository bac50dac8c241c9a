// A day of the study diary as arbitrary file content: every line is deciphered, checked and
// shown, or shown as tampered with.
#include "FuzzSupport.h"

#include "records/StudyRecords.h"

using namespace korvana::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool quiet = (quietQt(), true);
    (void)quiet;
    const QString path = scratchFile(QStringLiteral("2024_03_15.txt"), bytesOf(data, size));
    const QString shown = mdlFileBinText::ReadDayRecordsFromFile(path, QStringLiteral("2024_03_15"));
    require(size == 0 || !shown.isNull(), "a day's records are always some text");
    return 0;
}
