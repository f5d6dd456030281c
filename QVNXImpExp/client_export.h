#pragma once
// The "-X" command: the service providers of a connector server's Services.dat and the device contacts
// of one address type (with their groups) as the newer client's ServiceProviders.dat and Devices.dat in
// the current directory (client_data.h).
//
// A device refers to its provider by the provider's GUID, which is new in every run, so the two files
// belong together: both are written to temp files first and only then renamed, and neither replaces
// the old one unless both could be built and written.

#include <string>

#include "QVNXImpExp/client_data.h"
#include "QVNXImpExp/console.h"

// First half: prints the server line and one line per provider, and fills `list` from Services.dat.
// False when Services.dat of a named server could not be read (the list then stays empty); without a
// server name there is nothing to read and the list stays empty.
bool ExportServiceProviders(const std::string& serverName, CServiceProviderList& list, ImpExpConsole& console);

// Second half: prints the address type line and one line per device, and fills `devices` from the
// directory, each device linked to its provider in `providers` by the record's service name and to the
// groups it is a member of. A device or group whose names Devices.dat (Windows-1252) cannot hold is
// reported and left out. False (after a report) when the naming context or the search failed.
bool ExportDevicesToClientDat(const std::string& addressType, const CServiceProviderList& providers,
                              CDeviceList& devices, ImpExpConsole& console);

// The display name of a group (its cn when it has none); false when it cannot be bound or has neither.
// `inexact` (optional): whether that name has characters that Windows-1252 cannot hold.
bool GetGroupDisplayName(const std::string& groupDn, std::string& name, bool* inexact = nullptr);

// The whole command: both halves, then both files. False when anything was reported.
bool ExportClientData(const std::string& serverName, const std::string& addressType, ImpExpConsole& console);
