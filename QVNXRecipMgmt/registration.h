#pragma once
// Self-registration of the recipient management library (DllRegisterServer / DllUnregisterServer):
//   HKCR\CLSID\{snap-in class}[\InprocServer32], HKCR\CLSID\{about class}[\InprocServer32]
//   HKLM\SOFTWARE\Microsoft\MMC\SnapIns\{snap-in class}  NameString, About
//   HKLM\...\NodeTypes\{organizational unit and container}\Extensions\NameSpace, \PropertySheet and
//   \ContextMenu: {snap-in class} = "Quorvane/ex Pager Recipient Management Extension"
//   HKLM\...\SnapIns\{directory snap-in}\NodeTypes\{container} (no value)
// Unregistration removes the snap-in class's key and its SnapIns key and the extension values; the
// about class's key, the Extensions keys and the directory snap-in's NodeTypes key stay.

#include <string>

#include "platform/base/hresult.h"

namespace qvnxrecipmgmt {

HRESULT RegisterServer(const std::string& library_path);
HRESULT UnregisterServer();

}  // namespace qvnxrecipmgmt
