#pragma once
// The files the kit opens by the names its settings give (SMPP.cfg and the PDU log): only regular
// files. Opening never waits (a FIFO of that name is refused at once, not opened for a reader or writer
// that never comes), and the PDU log is never reached through a symbolic link, which could lead out of
// the program directory whatever its name says.

#include <filesystem>
#include <string>
#include <string_view>

namespace qvnx::smsc {

// Reads the whole of the regular file `path` (a link to one is followed). False with `why` (the
// system's text, or "not a regular file") when it cannot.
[[nodiscard]] bool ReadPlainFile(const std::filesystem::path& path, std::string& out, std::string* why);

// Appends `data` in one write to the regular file `path`, creating it with `mode` when missing. A
// symbolic link as the last part of the path is refused, never followed. False with `why` as above.
[[nodiscard]] bool AppendToPlainFile(const std::filesystem::path& path, std::string_view data, unsigned mode,
                                     std::string* why);

}  // namespace qvnx::smsc
