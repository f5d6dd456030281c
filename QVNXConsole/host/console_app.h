#pragma once
// The qvnx-console program, as a function its main and its tests call:
//   qvnx-console [--list-extensions] [--show PATH] [--screenshot FILE]
// --list-extensions prints every registered snap-in with its library and state and ends. --show
// expands and selects the scope item of a name path ("Exchange System Manager/First Organization/...");
// --screenshot saves the window as a PNG file once it is shown and ends. Extension loading is logged
// under the category "qvnx.console.extensions" (QT_LOGGING_RULES="qvnx.console.extensions=true").
// Returns the exit status.

namespace qvnx::console {

[[nodiscard]] int RunConsole(int argc, char** argv);

}  // namespace qvnx::console
