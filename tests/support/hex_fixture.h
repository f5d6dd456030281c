#pragma once
// Golden byte fixtures kept as annotated hex text: pairs of hex digits separated by blanks or line
// ends; "#" starts a comment that runs to the end of the line.

#include <filesystem>
#include <string>

namespace qvnx::testing {

// The bytes of a hex fixture. Aborts the test program (with a message) when the file cannot be read
// or holds anything but hex pairs and comments, so a broken fixture never passes as empty data.
std::string LoadHexFixture(const std::filesystem::path& path);

// Bytes as lowercase hex pairs separated by blanks, 16 to a line (for readable failure messages).
std::string HexDump(const std::string& bytes);

}  // namespace qvnx::testing
