#pragma once
// The registration routines behind the program's verbs: the local server's classes and type library, and
// the service entry with its event source.

#include <string>
#include <vector>

#include "platform/base/hresult.h"

// Registers the type library, then CQVNXStatus, CQVNXClient, CQVNXMessaging and CQVNXAdmin (description
// "QuorvaneEX Gateway Class", LocalService `service_name`), stopping at the first failure. S_OK or it.
[[nodiscard]] HRESULT RegisterServer(const std::string& service_name);
// Unregisters the type library (its failure is returned at once), then the four classes. S_OK.
[[nodiscard]] HRESULT UnregisterServer();

// Places the program in the program directory ($QVNX_ROOT/program/, as a symbolic link to the running
// program file) with copies of the installation files shipped beside it (PlaceProgramFiles), creates
// the service (display name = name, own process, automatic start, normal error control, ImagePath = the
// placed program in quotes, LocalSystem, `dependencies`), sets its description and registers the event
// source of that name. 0, or 1 when the program cannot be placed or the service cannot be created (the
// event source is registered only after the service was created).
[[nodiscard]] int InstallServiceEntry(const std::string& name, const std::vector<std::string>& dependencies,
                        const std::string& description);
// Deletes the service (a running one keeps running) and its event source key. 0, or 1 when the service
// cannot be opened.
[[nodiscard]] int RemoveServiceEntry(const std::string& name);

// The path under which InstallServiceEntry places the running program, and the placing itself (false when
// it cannot be done).
std::string PlacedProgramPath();
[[nodiscard]] bool PlaceProgram(std::string& placed_path);
// Copies the installation files that lie beside the running program (the WCTP templates "WCTPSend.xml"
// and "WCTPQuery.xml") into the program directory, each only when the directory does not hold one yet.
// A file that cannot be copied is left out (the engine that reads it reports what it misses).
void PlaceProgramFiles();
