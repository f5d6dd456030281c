/*
 * Reads the command line, loads the named library, and calls its register or unregister entry
 * point. Each failure writes one message and has its own status; once the library is loaded, every
 * outcome passes through the same dlclose.
 */
#include "QVNXConsole/tools/regsvr.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/base/strings.h"
#include "platform/console/unknown.h"

namespace qvnx::console {

namespace {

// `letter` must be lower case, since only the argument is folded: "/U" and "-u" match 'u', while
// "/us" fails on its length.
bool IsOption(const std::string& a, char letter) {
  return a.size() == 2 && (a[0] == '/' || a[0] == '-') && base::ToLowerAscii(a[1]) == letter;
}

}  // namespace

int RunRegsvr(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool unregister = false;
  bool silent = false;
  std::string library;
  for (const std::string& a : args) {
    if (IsOption(a, 'u')) {
      unregister = true;
    } else if (IsOption(a, 's')) {
      silent = true;
    } else if (library.empty() && !a.empty() && a[0] != '-') {
      // A leading '/' is accepted here because absolute paths start with it, so an unknown option
      // such as "/x" is held as the library name.
      library = a;
    } else {
      // Clearing the name sends a bad argument into the same usage message as a missing library:
      // "a.so b.so" ends here at the second name.
      library.clear();
      break;
    }
  }
  if (library.empty()) {
    err << "usage: qvnx-regsvr [/u] [/s] LIBRARY\n";
    return 1;
  }
  std::error_code ec;
  // An absolute path contains a slash, which makes dlopen open that very file instead of searching
  // the library directories.
  const std::string path = std::filesystem::absolute(library, ec).lexically_normal().string();
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    err << "The module \"" << library << "\" failed to load.\n" << (why ? why : "") << "\n";
    return 3;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  // One function type serves both entry points, as each takes no arguments and returns an HRESULT.
  auto fn = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, entry));
  int status = 0;
  if (fn == nullptr) {
    err << "The module \"" << library << "\" was loaded but the entry-point " << entry << " was not found.\n";
    status = 4;
  } else if (HRESULT hr = fn(); FAILED(hr)) {
    err << "The module \"" << library << "\" was loaded but the call to " << entry
        << " failed with error code " << base::Format("0x%08x", static_cast<uint32_t>(hr)) << ".\n";
    status = 5;
  } else if (!silent) {
    out << entry << " in " << library << " succeeded.\n";
  }
  ::dlclose(handle);
  return status;
}

}  // namespace qvnx::console
