#pragma once
// qvnx-regsvr [/u] [/s] LIB: loads a snap-in library and calls its DllRegisterServer (or, with /u,
// DllUnregisterServer), as regsvr32 does. "-u" and "-s" are taken as well. The library's own path
// (made absolute) is what the library registers. Messages go to `out` (success) and `err` (failure);
// /s silences the success message. Exit status: 0 on success; 1 for a bad command line; 3 when the
// library cannot be loaded; 4 when it lacks the entry point; 5 when the entry point fails.

#include <ostream>
#include <string>
#include <vector>

namespace qvnx::console {

[[nodiscard]] int RunRegsvr(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qvnx::console
