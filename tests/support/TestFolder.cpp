/*
 * Points the program folder at a fresh temporary directory and the executable base name at
 * KorvanaMain, and clears both when destroyed.
 */
#include "TestFolder.h"

namespace korvana::test {

TestFolder::TestFolder()
{
    setProgramFolder(m_dir.path());
    setExecutableBaseName(QStringLiteral("KorvanaMain"));
}

TestFolder::~TestFolder()
{
    setProgramFolder({});
    setExecutableBaseName({});
}

} // namespace korvana::test
