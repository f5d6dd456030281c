#pragma once
// The one directory that holds all machine state: registry, event log, run files, program directory,
// shares, message store, logs. $QVNX_ROOT, or /var/lib/quorvane when unset.
//
// What lies under the root holds PINs, message texts and settings, so everything the programs make there
// is for its owner, root and the administrators only: files are made with kRootFileMode, directories
// with kRootDirectoryMode, and every program that writes under the root calls ProtectCreatedFiles first,
// so that no other user gets any access to what it makes, whichever call makes it. Where the installer
// gave a directory its access list (root and the administrators' group), what is made below it inherits
// that list; elsewhere the owner's group stands for the administrators.

#include <filesystem>
#include <string>

namespace qvnx::base {

// Read and write for the owner and the group (or the inherited list); nothing for other users.
inline constexpr unsigned kRootFileMode = 0660;
inline constexpr unsigned kRootDirectoryMode = 0770;
// The root itself, when a program makes it: other users may pass through it (to reach the service's
// socket, whose own mode and group decide who connects) but not list it.
inline constexpr unsigned kRootTopMode = 0711;

// Sets the process's file-creation mask to 007: nothing the program makes grants other users access.
void ProtectCreatedFiles();

// The root directory (not created here).
std::filesystem::path RootDirectory();

// RootDirectory() / relative, with the missing directories created: the root with kRootTopMode, those
// below it with kRootDirectoryMode, or 0700 when `private_dir`. Returns the path even when creation
// failed; callers that open files there see the failure.
std::filesystem::path RootSubdirectory(const std::string& relative, bool private_dir = false);

// The program directory: RootDirectory()/program.
std::filesystem::path ProgramDirectory();

}  // namespace qvnx::base
