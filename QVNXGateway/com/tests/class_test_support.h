#pragma once
// Making the service's class objects the way their factories do, and holding them for a scope.

#include <gtest/gtest.h>

#include "QVNXGateway/com/class_factories.h"

// A new object of a class, as its factory makes it for its own interface.
template <class Factory, class Interface>
ComInterface<Interface>* Make(const IID& iid) {
  Factory* factory = new Factory();
  void* object = nullptr;
  EXPECT_EQ(factory->CreateInstance(nullptr, iid, &object), S_OK);
  factory->Release();
  return static_cast<ComInterface<Interface>*>(object);
}

// Releases an object at the end of a scope.
template <class T>
struct Held {
  T* p;
  ~Held() { p->Release(); }
  T* operator->() const { return p; }
};
