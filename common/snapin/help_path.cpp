/*
 * Builds the help file's path from the folder in which the snap-in class's library is registered.
 */
#include "common/snapin/help_path.h"

#include <cctype>

#include "common/registration/registry_keys.h"
#include "platform/base/win32_error.h"

namespace snapin {

std::string HelpFilePath(const CLSID& snapin_class, const char* file_name) {
  qvnx::registry::RegKey key;
  std::string registered;
  std::string folder;
  if (key.Open(qvnx::registry::Hive::kClassesRoot, "CLSID\\" + CLSIDToString(snapin_class) + "\\InprocServer32") ==
          ERROR_SUCCESS &&
      key.QueryString("", registered) == ERROR_SUCCESS) {
    std::string upper = registered;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The upper-case copy has the same length, so an index found in it also cuts the original:
    // "/opt/qvnx/libx.so" with "/LIBX.SO" gives 9 and the folder "/opt/qvnx".
    const size_t at = upper.find(file_name, 1);
    if (at != std::string::npos) folder = registered.substr(0, at);
  }
  return folder + "/QuorvaneEX.chm";
}

}  // namespace snapin
