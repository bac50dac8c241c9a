// The settings file as arbitrary bytes: reads of a few keys, then a write, which must be
// read back as written and keep every other key's value.
#include "FuzzSupport.h"

#include "content/ProfileFile.h"

using namespace korvana::fuzz;
using korvana::ProfileFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool quiet = (quietQt(), true);
    (void)quiet;
    const QString path = scratchFile(QStringLiteral("KorvanaMain.ini"), bytesOf(data, size));
    const auto yeshu = ProfileFile::read(path, "shuye", "yeshu");
    const auto other = ProfileFile::read(path, "danci", "lijuyingwen");
    (void)ProfileFile::read(path, "", "");
    (void)ProfileFile::read(path, "SHUYE", "TiaoYe");

    require(ProfileFile::write(path, "shuye", "tiaoye", "12"), "a write succeeds");
    const auto written = ProfileFile::read(path, "shuye", "tiaoye");
    require(written && *written == "12", "a written value reads back");
    require(ProfileFile::read(path, "shuye", "yeshu") == yeshu, "a write keeps the other keys of its section");
    require(ProfileFile::read(path, "danci", "lijuyingwen") == other, "a write keeps other sections");
    return 0;
}
