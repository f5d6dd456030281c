#pragma once
// Self-registration of the recipient data library (DllRegisterServer / DllUnregisterServer):
//   HKCR\CLSID\{snap-in class}[\InprocServer32], HKCR\CLSID\{about class}[\InprocServer32]
//   HKLM\SOFTWARE\Microsoft\MMC\SnapIns\{snap-in class}  NameString, About
//   HKLM\...\NodeTypes\{contact}\Extensions\PropertySheet  {snap-in class} = "Quorvane/ex Text Messaging
//   Device Extension"
//   HKLM\...\SnapIns\{directory snap-in}\NodeTypes\{contact} (no value)
// Unregistration removes the snap-in class's key and its SnapIns key and the extension value; the
// about class's key, the Extensions key and the directory snap-in's NodeTypes key stay.

#include <string>

#include "platform/base/hresult.h"

namespace qvnxrecipdata {

HRESULT RegisterServer(const std::string& library_path);
HRESULT UnregisterServer();

}  // namespace qvnxrecipdata
