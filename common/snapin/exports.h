#pragma once
// The four exports of a snap-in library (the only symbols a plugin exports). Each library describes
// itself in one SnapinLibrary table -- its two creatable classes and its registration steps -- and
// expands QVNX_SNAPIN_EXPORTS(table) once, in its plugin_exports.cpp; the bodies are the same for every
// library.

#include <new>
#include <string>

#include "common/snapin/class_factory.h"
#include "common/snapin/module.h"
#include "common/snapin/snapin_about.h"

namespace snapin {

struct SnapinLibrary {
  SnapinClasses classes;
  HRESULT (*register_server)(const std::string& library_path);
  HRESULT (*unregister_server)();
};

// An ObjectMaker: a new T with no reference yet, answered as its interface I (null when out of memory).
template <class T, class I>
IUnknown* MakeObject() {
  return static_cast<I*>(new (std::nothrow) T);
}

// A new about object showing info, answered as ISnapinAbout (null when out of memory).
inline IUnknown* MakeAboutObject(const AboutInfo& info) {
  return static_cast<ISnapinAbout*>(new (std::nothrow) CSnapinAbout(info));
}

}  // namespace snapin

#define QVNX_SNAPIN_EXPORT extern "C" __attribute__((visibility("default")))

#define QVNX_SNAPIN_EXPORTS(library)                                                        \
  QVNX_SNAPIN_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out) { \
    return snapin::GetClassObject((library).classes, clsid, iid, out);                       \
  }                                                                                          \
  QVNX_SNAPIN_EXPORT HRESULT DllCanUnloadNow() { return snapin::CanUnloadNow(); }            \
  QVNX_SNAPIN_EXPORT HRESULT DllRegisterServer() {                                           \
    return (library).register_server(snapin::ModulePath());                                  \
  }                                                                                          \
  QVNX_SNAPIN_EXPORT HRESULT DllUnregisterServer() { return (library).unregister_server(); }
