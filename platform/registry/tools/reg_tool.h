#pragma once
// The qvnx-reg command, in the manner of reg.exe:
//   qvnx-reg query  KEY [/v NAME | /ve]
//   qvnx-reg add    KEY [/v NAME | /ve] [/t TYPE] [/s SEP] [/d DATA] [/f]
//   qvnx-reg delete KEY [/v NAME | /ve | /va] [/f]
// KEY is HKLM\path or HKCR\path (also HKEY_LOCAL_MACHINE\..., HKEY_CLASSES_ROOT\...). TYPE is REG_SZ
// (default), REG_EXPAND_SZ, REG_DWORD (decimal or 0x hex), REG_MULTI_SZ (strings separated by the two
// characters "\0", or by the one character given with /s) or REG_BINARY (hex digits). query prints each
// value as "    NAME    TYPE    DATA" (REG_DWORD as 0x%x, REG_BINARY as hex, REG_MULTI_SZ joined with
// "\0"), then the full names of the subkeys. Switches may start with "/" or "-", in any case.
//
// Command-line texts and the output are UTF-8; the registry holds Windows-1252.

#include <iosfwd>
#include <string>
#include <vector>

namespace qvnx::registry {

// Runs one command (`args` without the program name). Returns the exit status: 0 on success, 1 with an
// "ERROR: ..." line on `err` on failure. Overwriting a value or deleting asks on `out` and reads the
// answer from `in` unless /f is given; without `in` (not a terminal) such a command fails instead.
int RunRegTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream* in);

}  // namespace qvnx::registry
