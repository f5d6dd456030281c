#pragma once
// The one directory that holds all machine state: registry, event log, run files, program directory,
// shares, message store, logs. $QVNX_ROOT, or /var/lib/quorvane when unset.

#include <filesystem>
#include <string>

namespace qvnx::base {

// The root directory (not created here).
std::filesystem::path RootDirectory();

// RootDirectory() / relative, with the directory created (mode 0700 for new directories up to and
// including it when `private_dir`, 0755 otherwise). Returns the path even when creation failed;
// callers that open files there see the failure.
std::filesystem::path RootSubdirectory(const std::string& relative, bool private_dir = false);

// The program directory: RootDirectory()/program.
std::filesystem::path ProgramDirectory();

}  // namespace qvnx::base
