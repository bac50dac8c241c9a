#pragma once
#include <QString>

#include <functional>

namespace mdlDataBase {

// A fresh, empty temporary file "tmpXXXXXX.tmp" in the system's temporary folder; its full
// name, or empty when none could be made. The file exists when the name is returned.
QString LinShiWenJianMing();

// A new, empty file in `folder` named `prefix` + `randomChars` letters or digits + `suffix`,
// created exclusively (it cannot be a file or link someone else put there first) and
// readable only by this user. A name that is taken is replaced by another, a few times;
// the full name, or empty when no file could be made. `nextChar` picks each character from
// 0..35 (a strong random source when unset; tests pass their own).
QString CreatePrivateFile(const QString &folder, const QString &prefix, int randomChars, const QString &suffix,
                          const std::function<int()> &nextChar = {});

} // namespace mdlDataBase
