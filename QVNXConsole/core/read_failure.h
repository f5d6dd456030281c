#pragma once
// The status bar's text of a failed directory read: "cannot read " + what, then, when the directory
// did not answer (no connection, the server gone, no answer in time), ": the directory did not answer",
// then " (0x" + the code as "%08x" + ")".

#include <string>

#include "platform/base/hresult.h"

namespace qvnx::console {

// Whether `hr` says the directory did not answer at all (rather than refusing the request).
bool DirectoryDidNotAnswer(HRESULT hr);

std::string ReadFailure(const std::string& what, HRESULT hr);

}  // namespace qvnx::console
