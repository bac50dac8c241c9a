#pragma once
#include <QString>

namespace mdlDataBase {

// A fresh, empty temporary file "tmpXXXXXX.tmp" in the system's temporary folder; its full
// name, or empty when none could be made. The file exists when the name is returned.
QString LinShiWenJianMing();

} // namespace mdlDataBase
