#pragma once
// The methods of the four interfaces as data: for each, its name, the name and kind of every in- and
// out-value in call order, and how to run it on an object. This table is the one description the rest
// of the RPC code works from: the server's stubs run a call through its entry, the client proxies marshal
// through it, and qvnx-rpc takes its methods and its help from it.
//
// Each entry is made from the interface's member function (method_binding.h): the kinds, the split into
// in- and out-values and the way the values reach the function come from the function's type, the names
// are written beside it and must match the parameter names of qvnx_interfaces.h (a test compares them).

#include <string_view>
#include <typeinfo>
#include <vector>

#include "common/rpc/qvnx_interfaces.h"
#include "platform/rpc/value.h"

enum class ParamKind {
  kText,  // BSTR: a text
  kLong,  // long (or an int passed by value): 32 bits
};

struct ParamInfo {
  const char* name;
  ParamKind kind;
};

struct MethodInfo {
  const char* name;
  std::vector<ParamInfo> in;
  std::vector<ParamInfo> out;
  // Calls the method on `object`, which must be the interface this entry is listed under, with `in`
  // already checked against `in` of the entry (CheckValues). Returns the method's result; on S_OK `out`
  // holds every out-value in order, otherwise it is left empty.
  HRESULT (*invoke)(void* object, const qvnx::rpc::Values& in, qvnx::rpc::Values& out);
};

struct InterfaceInfo {
  const char* name;        // "ICallList"
  std::string_view iid;
  const char* class_name;  // the class whose default interface it is
  std::string_view clsid;
  const std::type_info* type;       // the C++ interface class
  std::vector<MethodInfo> methods;  // in their order in the interface
};

// The four interfaces, in the order of the type library: IQVNXAdmin, ICallList, IMessaging, IClient.
const std::vector<InterfaceInfo>& QvnxInterfaces();

// By interface name / method name, without regard to case; nullptr when unknown.
const InterfaceInfo* FindInterface(std::string_view name);
const MethodInfo* FindMethod(const InterfaceInfo& interface_info, std::string_view name);

// The entry of the C++ interface class `Interface` (one of the four).
const InterfaceInfo& InterfaceOf(const std::type_info& type);
template <typename Interface>
const InterfaceInfo& InterfaceOf() {
  return InterfaceOf(typeid(Interface));
}

// The entry whose invoke is `invoke`, or nullptr.
const MethodInfo* FindMethodByInvoker(HRESULT (*invoke)(void*, const qvnx::rpc::Values&, qvnx::rpc::Values&));

// S_OK when `values` match `params` one to one; DISP_E_BADPARAMCOUNT or DISP_E_TYPEMISMATCH otherwise.
[[nodiscard]] HRESULT CheckValues(const std::vector<ParamInfo>& params, const qvnx::rpc::Values& values);
