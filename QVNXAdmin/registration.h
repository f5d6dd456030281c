#pragma once
// Self-registration of the library (DllRegisterServer / DllUnregisterServer):
//   HKCR\CLSID\{snap-in class}                 default = "Quorvane/ex Connector Administrator"
//   HKCR\CLSID\{snap-in class}\InprocServer32  default = this library's path, ThreadingModel = "Apartment"
//   HKCR\CLSID\{about class}[\InprocServer32]  the same for the about class
//   the type library QVNXGatewayLib (common/registration/type_library.h)
//   HKLM\SOFTWARE\Microsoft\MMC\SnapIns\{snap-in class}  NameString, About; \NodeTypes\{connector node}
//   HKLM\SOFTWARE\Microsoft\MMC\NodeTypes\{connector node}  default = "QuorvaneEX Connector"
//   HKLM\...\NodeTypes\{extended node type}\Extensions\NameSpace  {extending class} = row name, per row of
//   the extension table (the queue viewer's row only when that snap-in is registered on this machine).
// Unregistration removes the snap-in class's key (not the about class's), the type library, the
// connector node type's key and the snap-in's SnapIns key, and each row's value (keys stay).

#include <string>

#include "platform/base/hresult.h"

namespace qvnxadmin {

// Both always answer S_OK; single registry failures are not reported. `library_path` is the full path
// written as the InprocServer32 default.
[[nodiscard]] HRESULT RegisterServer(const std::string& library_path);
[[nodiscard]] HRESULT UnregisterServer();

}  // namespace qvnxadmin
