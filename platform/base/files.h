#pragma once
// File helpers shared by the layers: whole-file reads and atomic replacement.

#include <filesystem>
#include <string>
#include <string_view>

namespace qvnx::base {

// Reads the whole file. Returns false (and leaves `out` empty) when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);

// Replaces `path` with `data`: writes a temp file in the same directory, fsyncs it, renames it over
// the target and fsyncs the directory. On failure the temp file is removed, the target is untouched,
// and errno describes the failure. `mode` applies to the new file.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data, unsigned mode = 0644);

// Appends `data` to `path` (created with `mode` when missing) in one write.
bool AppendToFile(const std::filesystem::path& path, std::string_view data, unsigned mode = 0644);

}  // namespace qvnx::base
