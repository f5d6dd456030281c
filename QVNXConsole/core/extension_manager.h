#pragma once
// The console's extension manager: finds snap-ins only through their registration and owns the
// libraries that serve them.
//
//   HKLM\SOFTWARE\Microsoft\MMC\NodeTypes\{node type}\Extensions\<kind>   value names = snap-in class ids
//   HKCR\CLSID\{class id}\InprocServer32                                  default = the library's path
//
// A library is loaded (dlopen) the first time one of its classes is asked for, and only once; its
// four exports are looked up by name. Each library keeps a state and an error text that the user can
// see (qvnx-console --list-extensions). UnloadUnused closes the libraries whose DllCanUnloadNow
// answers S_OK (and that the caller does not hold). Messages go to the log callback.
// Not thread-safe: used on the console's thread.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/unknown.h"

namespace qvnx::console {

enum class ExtensionKind { kNameSpace, kContextMenu, kPropertySheet };

const char* ExtensionKindKey(ExtensionKind kind);  // "NameSpace", "ContextMenu", "PropertySheet"

struct ExtensionLibrary {
  std::string path;
  void* handle = nullptr;
  DllGetClassObjectFn get_class_object = nullptr;
  DllCanUnloadNowFn can_unload_now = nullptr;
  std::string state;  // "loaded", "unloaded", "failed"
  std::string error;  // why loading failed
};

class ExtensionManager {
 public:
  using Log = std::function<void(const std::string&)>;
  explicit ExtensionManager(Log log = nullptr);
  ~ExtensionManager();  // libraries stay loaded (objects may still be alive); see UnloadUnused
  ExtensionManager(const ExtensionManager&) = delete;
  ExtensionManager& operator=(const ExtensionManager&) = delete;

  // Class ids registered for `node_type` and `kind`, in registration order (unreadable names skipped).
  std::vector<CLSID> Extensions(const GUID& node_type, ExtensionKind kind) const;
  // The registered library path of a class ("" when not registered).
  std::string ServerPath(const CLSID& clsid) const;

  // Makes an object of a registered class through its library's class factory. REGDB_E_CLASSNOTREG
  // when the class has no InprocServer32 path, CO_E_DLLNOTFOUND-like E_FAIL when the library cannot be
  // loaded or lacks its exports (the library's error says why), else the factory's answer.
  [[nodiscard]] HRESULT CreateInstance(const CLSID& clsid, const IID& iid, void** out);

  // DllCanUnloadNow of the library that serves `clsid` (E_FAIL when it is not loaded).
  [[nodiscard]] HRESULT CanUnloadNow(const CLSID& clsid) const;
  // Unloads every loaded library that answers S_OK; returns how many were unloaded.
  int UnloadUnused();

  std::vector<ExtensionLibrary> Libraries() const;

 private:
  ExtensionLibrary* Load(const std::string& path);

  Log log_;
  std::map<std::string, ExtensionLibrary> libraries_;  // by path
};

// Formats the state of every registered snap-in and its library for people (one line each):
// "{clsid}  <name>  <path>  <state>[: error]". Loads each registered library to check it. The snap-ins
// of `hosts` are played by the console itself (extensions register below their keys): they are listed
// as such, not as classes that are missing.
std::string ListExtensions(ExtensionManager& manager, const std::vector<CLSID>& hosts = {});

}  // namespace qvnx::console
