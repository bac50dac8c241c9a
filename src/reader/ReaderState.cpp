/*
 * Keeps the shown page's key in a function-local static, created on first call and shared by every
 * caller.
 */
#include "reader/ReaderState.h"

#include <malloc.h>

namespace korvana::reader {

QString &DangQianShuYeHao()
{
    static QString key;
    return key;
}

void TrimWorkingSet()
{
    malloc_trim(0);
}

} // namespace korvana::reader
