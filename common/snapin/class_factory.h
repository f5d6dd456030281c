#pragma once
// The class factory of a snap-in library's two creatable classes: kind 0 makes the snap-in class's
// object (a component data object or a property-sheet extension), kind 1 the about object. Each
// library names its two classes and how their objects are made in a SnapinClasses table;
// GetClassObject is the body of its DllGetClassObject. LockServer counts server locks.

#include "common/snapin/module.h"
#include "platform/com/com_object.h"
#include "platform/console/unknown.h"

namespace snapin {

// Makes a new object with no reference yet (null when out of memory).
using ObjectMaker = IUnknown* (*)();

struct SnapinClasses {
  CLSID snapin;
  CLSID about;
  ObjectMaker make_snapin;
  ObjectMaker make_about;
};

// Made with no reference: the first QueryInterface takes it. E_FAIL without an out pointer.
class CClassFactory : public qvnx::com::Object<E_FAIL, qvnx::com::Implements<IClassFactory, IID_IClassFactory>>,
                      private ObjectCounted {
 public:
  enum Kind { kSnapin = 0, kAbout = 1 };
  explicit CClassFactory(ObjectMaker maker) : Object(0), maker_(maker) {}

  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override;
  HRESULT LockServer(BOOL lock) override;

 private:
  ~CClassFactory() override = default;
  ObjectMaker maker_;
};

// DllGetClassObject: CLASS_E_CLASSNOTAVAILABLE for another class, E_FAIL without an out pointer,
// E_NOINTERFACE for an interface other than IUnknown and IClassFactory, else a new factory.
[[nodiscard]] HRESULT GetClassObject(const SnapinClasses& classes, const CLSID& clsid, const IID& iid, void** out);

}  // namespace snapin
