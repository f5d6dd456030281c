#pragma once
// The object model as the console and its snap-ins see it: the shared one (platform/com: IUnknown,
// IClassFactory, reference holders), the Windows scalar types of the console's interfaces, and the
// exports of an in-process server library. Objects are used on the console's one thread.

#include <cstdint>

#include "platform/base/hresult.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

using ULONG = uint32_t;
using BOOL = int32_t;
using LONG = int32_t;
using UINT = uint32_t;
using DWORD = uint32_t;
using COLORREF = uint32_t;  // 0x00BBGGRR
using LPARAM = intptr_t;
using LONG_PTR = intptr_t;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// The four functions an in-process server library exports with C linkage, under these names.
extern "C" {
using DllGetClassObjectFn = HRESULT (*)(const CLSID& clsid, const IID& iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
}
