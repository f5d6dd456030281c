/*
 * Points QVNX_ROOT at a fresh directory and undoes both on destruction; the variable is
 * process-wide, so nested roots must end in reverse order.
 */
#include "tests/support/temp_root.h"

#include <cstdlib>
#include <system_error>

namespace qvnx::testing {

std::filesystem::path MakeTempDir(const std::string& tag) {
  std::string tmpl = "/tmp/q" + tag + "XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer.
  char* made = ::mkdtemp(tmpl.data());
  if (made == nullptr) std::abort();
  return std::filesystem::path(made);
}

TempRoot::TempRoot() : path_(MakeTempDir("root")) {
  if (const char* prev = std::getenv("QVNX_ROOT")) {
    previous_ = prev;
    had_previous_ = true;
  }
  ::setenv("QVNX_ROOT", path_.c_str(), 1);
}

TempRoot::~TempRoot() {
  if (had_previous_) ::setenv("QVNX_ROOT", previous_.c_str(), 1);
  else ::unsetenv("QVNX_ROOT");
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace qvnx::testing
