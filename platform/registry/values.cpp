// Value helpers and key-path parsing of registry.h.

#include "platform/base/strings.h"
#include "platform/registry/registry.h"

namespace qvnx::registry {

// Shifting puts the low byte first whatever the host's byte order: 0x12345678 is stored as 78 56
// 34 12.
RegValue DwordValue(uint32_t v) {
  RegValue out{REG_DWORD, std::string(4, '\0')};
  for (size_t i = 0; i < 4; ++i) out.data[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// Each string gets its own NUL and one more closes the list, so {"a", "b"} takes 5 bytes and an
// empty list 1. SplitMultiString stops at an empty string, so only lists of non-empty strings read
// back whole.
RegValue MultiStringValue(const std::vector<std::string>& values) {
  RegValue out{REG_MULTI_SZ, {}};
  for (const auto& s : values) {
    out.data += s;
    out.data += '\0';
  }
  out.data += '\0';
  return out;
}

std::vector<std::string> SplitMultiString(std::string_view data) {
  // The list ends at the first empty string (the closing terminator); data without its terminators
  // still yields its strings.
  std::vector<std::string> out;
  while (!data.empty()) {
    size_t end = data.find('\0');
    std::string_view s = data.substr(0, end);
    if (s.empty()) break;
    out.emplace_back(s);
    // This must come before the next step: npos + 1 wraps to 0, so nothing would be removed and
    // the loop would not end.
    if (end == std::string_view::npos) break;
    data.remove_prefix(end + 1);
  }
  return out;
}

bool ParseKeyPath(std::string_view full, Hive& hive, std::string& path) {
  struct RootName {
    const char* name;
    Hive hive;
  };
  static const RootName kRoots[] = {{"HKLM", Hive::kLocalMachine},
                                    {"HKEY_LOCAL_MACHINE", Hive::kLocalMachine},
                                    {"HKCR", Hive::kClassesRoot},
                                    {"HKEY_CLASSES_ROOT", Hive::kClassesRoot}};
  size_t sep = full.find('\\');
  std::string_view root = full.substr(0, sep);
  for (const auto& r : kRoots) {
    if (base::EqualsNoCase(root, r.name)) {
      hive = r.hive;
      // Only the first backslash separates: "hklm\A\B" gives the path "A\B", and a bare "HKLM" an
      // empty one.
      path = sep == std::string_view::npos ? std::string() : std::string(full.substr(sep + 1));
      return true;
    }
  }
  return false;
}

}  // namespace qvnx::registry
