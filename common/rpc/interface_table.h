#pragma once
// The methods of the four interfaces as data: names, and the kind of every in- and out-value in call
// order. The server's stubs, the client proxies and qvnx-rpc all marshal from this one table, so they
// cannot disagree about a method's shape.

#include <string_view>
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
};

struct InterfaceInfo {
  const char* name;        // "ICallList"
  std::string_view iid;
  const char* class_name;  // the class whose default interface it is
  std::string_view clsid;
  std::vector<MethodInfo> methods;  // in their order in the interface
};

// The four interfaces, in the order of the type library: IQVNXAdmin, ICallList, IMessaging, IClient.
const std::vector<InterfaceInfo>& QvnxInterfaces();

// By interface name / method name, without regard to case; nullptr when unknown.
const InterfaceInfo* FindInterface(std::string_view name);
const MethodInfo* FindMethod(const InterfaceInfo& interface_info, std::string_view name);

// S_OK when `values` match `params` one to one; DISP_E_BADPARAMCOUNT or DISP_E_TYPEMISMATCH otherwise.
HRESULT CheckValues(const std::vector<ParamInfo>& params, const qvnx::rpc::Values& values);
