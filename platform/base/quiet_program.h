#pragma once
// Runs a program found on PATH with its arguments (no shell), its output and errors discarded, and waits
// for it: for the system tools the setup and share layers call (groupadd, net).

#include <string>
#include <vector>

namespace qvnx::base {

// `args[0]` is the program. The exit status, or -1 when it cannot run or did not exit normally.
[[nodiscard]] int RunQuietProgram(const std::vector<std::string>& args);

}  // namespace qvnx::base
