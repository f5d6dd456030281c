/*
 * Turns registry entries into live COM objects: a node type leads to class ids, a class id to a
 * library path, and the path to a loaded library whose class factory makes the object. The map of
 * libraries is the shared state; Load fills it, CreateInstance goes through Load, and UnloadUnused
 * empties handles but keeps the entries. A non-null handle means that both export pointers are
 * set, and the other methods call through them on that basis.
 */
#include "QVNXConsole/core/extension_manager.h"

#include <algorithm>

#include <dlfcn.h>

#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"

namespace qvnx::console {

namespace {

using registry::Hive;
using registry::RegKey;

constexpr const char* kNodeTypes = "SOFTWARE\\Microsoft\\MMC\\NodeTypes\\";
constexpr const char* kSnapIns = "SOFTWARE\\Microsoft\\MMC\\SnapIns";

}  // namespace

const char* ExtensionKindKey(ExtensionKind kind) {
  switch (kind) {
    case ExtensionKind::kNameSpace: return "NameSpace";
    case ExtensionKind::kContextMenu: return "ContextMenu";
    case ExtensionKind::kPropertySheet: return "PropertySheet";
  }
  return "";
}

ExtensionManager::ExtensionManager(Log log) : log_(std::move(log)) {}

ExtensionManager::~ExtensionManager() = default;

// The class ids are the names of the registry values; their data is not looked at. A missing key
// gives an empty list, the same as a node type without extensions.
std::vector<CLSID> ExtensionManager::Extensions(const GUID& node_type, ExtensionKind kind) const {
  std::vector<CLSID> out;
  RegKey key;
  const std::string path =
      kNodeTypes + com::GuidToString(node_type) + "\\Extensions\\" + ExtensionKindKey(kind);
  std::vector<std::pair<std::string, registry::RegValue>> values;
  if (key.Open(Hive::kLocalMachine, path) != ERROR_SUCCESS || key.EnumValues(values) != ERROR_SUCCESS) return out;
  for (const auto& [name, value] : values) {
    GUID id{};
    if (com::ParseGuid(name, id)) out.push_back(id);
  }
  return out;
}

std::string ExtensionManager::ServerPath(const CLSID& clsid) const {
  RegKey key;
  std::string path;
  // The empty value name asks for the key's default value.
  if (key.Open(Hive::kClassesRoot, "CLSID\\" + com::GuidToString(clsid) + "\\InprocServer32") != ERROR_SUCCESS ||
      key.QueryString("", path) != ERROR_SUCCESS) {
    return "";
  }
  return path;
}

// The entry is made before loading, so a library that failed is listed by Libraries with its
// error. A failed or unloaded entry has no handle and is therefore tried again on the next call.
// The returned pointer stays valid as other paths are added, because std::map does not move its
// elements.
ExtensionLibrary* ExtensionManager::Load(const std::string& path) {
  ExtensionLibrary& lib = libraries_[path];
  lib.path = path;
  if (lib.handle != nullptr) return &lib;
  // RTLD_NOW makes an unresolved function fail here with a message instead of at its first call;
  // RTLD_LOCAL keeps the libraries' equally named exports from being used to resolve one another.
  lib.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib.handle == nullptr) {
    // Read once and kept, because dlerror clears its message when it is called.
    const char* why = ::dlerror();
    lib.state = "failed";
    lib.error = why != nullptr ? why : "cannot be loaded";
    if (log_) log_("extension library " + path + " failed: " + lib.error);
    return &lib;
  }
  lib.get_class_object = reinterpret_cast<DllGetClassObjectFn>(::dlsym(lib.handle, "DllGetClassObject"));
  lib.can_unload_now = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(lib.handle, "DllCanUnloadNow"));
  // Both exports are required: without DllCanUnloadNow there would be no way to tell when closing
  // is allowed. Clearing the handle and both pointers restores the rule that a handle implies
  // usable exports.
  if (lib.get_class_object == nullptr || lib.can_unload_now == nullptr) {
    ::dlclose(lib.handle);
    lib.handle = nullptr;
    lib.get_class_object = nullptr;
    lib.can_unload_now = nullptr;
    lib.state = "failed";
    lib.error = "DllGetClassObject or DllCanUnloadNow is not exported";
    if (log_) log_("extension library " + path + " failed: " + lib.error);
    return &lib;
  }
  lib.state = "loaded";
  lib.error.clear();
  if (log_) log_("extension library " + path + " loaded");
  return &lib;
}

HRESULT ExtensionManager::CreateInstance(const CLSID& clsid, const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  const std::string path = ServerPath(clsid);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  ExtensionLibrary* lib = Load(path);
  if (lib->handle == nullptr) return E_FAIL;
  IClassFactory* factory = nullptr;
  HRESULT hr = lib->get_class_object(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  // A factory call that reports success but gives no pointer is turned into E_FAIL, so success
  // never leads to a null call below.
  if (FAILED(hr) || factory == nullptr) return FAILED(hr) ? hr : E_FAIL;
  hr = factory->CreateInstance(nullptr, iid, out);
  factory->Release();
  return hr;
}

HRESULT ExtensionManager::CanUnloadNow(const CLSID& clsid) const {
  auto it = libraries_.find(ServerPath(clsid));
  if (it == libraries_.end() || it->second.handle == nullptr) return E_FAIL;
  return it->second.can_unload_now();
}

// The entry stays in the map with the state "unloaded", and the next CreateInstance for its path
// loads it again. A library that answers anything but S_OK, as one with live objects should, is
// left open.
int ExtensionManager::UnloadUnused() {
  int n = 0;
  for (auto& [path, lib] : libraries_) {
    if (lib.handle == nullptr || lib.can_unload_now() != S_OK) continue;
    ::dlclose(lib.handle);
    lib.handle = nullptr;
    lib.get_class_object = nullptr;
    lib.can_unload_now = nullptr;
    lib.state = "unloaded";
    if (log_) log_("extension library " + path + " unloaded");
    ++n;
  }
  return n;
}

std::vector<ExtensionLibrary> ExtensionManager::Libraries() const {
  std::vector<ExtensionLibrary> out;
  for (const auto& [path, lib] : libraries_) out.push_back(lib);
  return out;
}

std::string ListExtensions(ExtensionManager& manager, const std::vector<CLSID>& hosts) {
  std::string out;
  RegKey snapins;
  std::vector<std::string> ids;
  if (snapins.Open(Hive::kLocalMachine, kSnapIns) != ERROR_SUCCESS || snapins.EnumSubKeys(ids) != ERROR_SUCCESS) {
    return "no snap-ins are registered\n";
  }
  for (const std::string& id : ids) {
    GUID clsid{};
    if (!com::ParseGuid(id, clsid)) continue;
    RegKey key;
    std::string name;
    if (key.Open(Hive::kLocalMachine, std::string(kSnapIns) + "\\" + id) == ERROR_SUCCESS) {
      if (key.QueryString("NameString", name) != ERROR_SUCCESS) name.clear();  // shown without a name
    }
    const std::string path = manager.ServerPath(clsid);
    const bool host = std::find(hosts.begin(), hosts.end(), clsid) != hosts.end();
    std::string state = host ? "part of this console" : "not registered as a class";
    if (host && name.empty()) name = "(extended by the snap-ins below it)";
    if (!path.empty()) {
      // The object is made just to force the load and to test the class, and is released at once.
      IUnknown* probe = nullptr;
      HRESULT hr = manager.CreateInstance(clsid, IID_IUnknown, reinterpret_cast<void**>(&probe));
      SafeRelease(probe);
      // Starts from the good case and is overwritten when the library has no handle, giving for
      // example "failed: " and the loader's message. A library that loaded but whose class could
      // not be made gets the third text.
      state = "loaded";
      for (const ExtensionLibrary& lib : manager.Libraries()) {
        if (lib.path == path && lib.handle == nullptr) state = lib.state + ": " + lib.error;
      }
      if (SUCCEEDED(hr) == false && state == "loaded") state = "loaded, class not created";
    }
    out += id + "  " + name + "  " + (path.empty() ? "-" : path) + "  " + state + "\n";
  }
  return out;
}

}  // namespace qvnx::console
