#pragma once
// The registration of the connector service's type library QVNXGatewayLib, which the service program
// and the administration snap-in both register. Calls between processes are described by the
// interfaces compiled into the programs, so no type library file exists; what is registered stands in
// for it, so that clients find the library and its interfaces as on Windows (HKEY_CLASSES_ROOT):
//   TypeLib\{LIBID}\1.0               default = "QVNXGateway 1.0 Type Library"
//   TypeLib\{LIBID}\1.0\0\win32       default = the path of the file that carries it
//   TypeLib\{LIBID}\1.0\FLAGS         default = "0"
//   TypeLib\{LIBID}\1.0\HELPDIR       default = that file's directory
//   Interface\{IID}                   default = the interface name, for the four interfaces
//   Interface\{IID}\TypeLib           default = {LIBID}, "Version" = "1.0"

#include <string>

#include "platform/base/hresult.h"

// 0x8002801C: the type library's registration cannot be read or written.
inline constexpr HRESULT TYPE_E_REGISTRYACCESS = MakeHResult(0x8002801C);

// S_OK, or the registry failure as an HRESULT.
HRESULT RegisterTypeLibrary(const std::string& file_path);
// S_OK; TYPE_E_REGISTRYACCESS when version 1.0 is not registered (nothing is then changed).
HRESULT UnregisterTypeLibrary();
