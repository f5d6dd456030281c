#pragma once
// The program's entry: reads the options, checks them, prints the help text or runs one command, and
// gives the exit code. Everything goes to `out` (standard output in the program); nothing is written
// to standard error, the registry or the event log.

#include <cstdio>
#include <string>
#include <vector>

// Exit codes of the program.
inline constexpr int kImpExpExitOk = 0;        // the command ran without a failure, or the help text
inline constexpr int kImpExpExitFailed = 1;    // the command reported at least one failure
inline constexpr int kImpExpExitUsage = 2;     // an option check failed; nothing ran

// `args`: the arguments after the program's path.
int RunImpExp(const std::vector<std::string>& args, std::FILE* out);
