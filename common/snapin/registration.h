#pragma once
// Registration pieces every snap-in library uses (DllRegisterServer / DllUnregisterServer):
//   HKCR\CLSID\{class}                 default = the class's name
//   HKCR\CLSID\{class}\InprocServer32  default = the library's path, ThreadingModel = "Apartment"
// and the rows of a library's extension table: under HKLM\SOFTWARE\Microsoft\MMC\NodeTypes\{extended
// node type} plus the kind's subkey, the value named by the braced extending snap-in class = the row's
// name.

#include <span>
#include <string>

#include "platform/com/guid.h"
#include "platform/base/hresult.h"

namespace snapin {

// Kinds of extension: 0 NameSpace, 1 ContextMenu, 2 ToolBar, 3 PropertySheet, 4 Task, 5 Dynamic Extensions.
struct ExtensionRow {
  int kind;
  GUID extended_node_type;
  CLSID extending_snapin;
  const char* name;
};

// "{node type}\Extensions\NameSpace" ... "{node type}\Dynamic Extensions" (the braced node type alone
// for an unknown kind), below the NodeTypes key.
std::string ExtensionRowKey(const ExtensionRow& row);

void RegisterComClass(const CLSID& clsid, const char* name, const std::string& library_path);

// Writes the rows in order; stops at the first key that cannot be created and answers false then.
bool RegisterExtensionRows(std::span<const ExtensionRow> rows);
// Deletes each row's value; a key that cannot be opened is skipped; the keys stay.
void UnregisterExtensionRows(std::span<const ExtensionRow> rows);

// A device library that extends directory nodes: its two classes, their names, its SnapIns NameString,
// its extension table and the directory node type it adds under the directory snap-in's NodeTypes key.
struct ExtensionLibrary {
  CLSID snapin;
  CLSID about;
  const char* snapin_name;
  const char* about_name;
  const char* name_string;
  std::span<const ExtensionRow> rows;
  CLSID directory_snapin;
  GUID directory_node;
};

// Both classes' keys, SnapIns\{snap-in class} NameString and About, the extension rows and, when they
// were all written, SnapIns\{directory snap-in}\NodeTypes\{directory node} (no value). S_OK always.
[[nodiscard]] HRESULT RegisterExtensionLibrary(const ExtensionLibrary& library, const std::string& library_path);
// Removes the snap-in class's key, its SnapIns key and the extension values; the about class's key,
// the Extensions keys and the directory snap-in's key stay. S_OK always.
[[nodiscard]] HRESULT UnregisterExtensionLibrary(const ExtensionLibrary& library);

}  // namespace snapin
