#include "reader/ReaderState.h"

namespace korvana::reader {

QString &DangQianShuYeHao()
{
    static QString key;
    return key;
}

} // namespace korvana::reader
