#pragma once
// A temporary program folder for one test: the program's files (settings, diaries,
// book) go there, and the folder is removed afterwards.

#include "content/ProgramEnv.h"

#include <QTemporaryDir>

namespace korvana::test {

class TestFolder
{
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder &) = delete;
    TestFolder &operator=(const TestFolder &) = delete;

    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace korvana::test
