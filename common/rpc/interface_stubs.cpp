/*
 * Runs a call that arrived as a method name and a list of values on the object implementing the
 * interface. The four entry points differ only in the target's type, from which Dispatch picks the
 * table entry to search and check against.
 */
#include "common/rpc/interface_stubs.h"

#include "common/rpc/interface_table.h"
#include "platform/rpc/rpc_errors.h"

using qvnx::rpc::Values;

namespace {

// Checks the call against the interface's table entry and runs it there.
template <typename Interface>
[[nodiscard]] HRESULT Dispatch(Interface& target, std::string_view method, const Values& in, Values& out) {
  const MethodInfo* m = FindMethod(InterfaceOf<Interface>(), method);
  if (m == nullptr) return qvnx::rpc::DISP_E_UNKNOWNNAME;
  HRESULT hr = CheckValues(m->in, in);
  if (FAILED(hr)) return hr;
  // The target loses its type here, as invoke takes a void pointer. This holds together because m
  // was looked up in the entry for the same Interface, and the values have already passed the
  // count and kind check.
  return m->invoke(&target, in, out);
}

}  // namespace

HRESULT InvokeCallList(ICallList& target, std::string_view method, const Values& in, Values& out) {
  return Dispatch(target, method, in, out);
}

HRESULT InvokeMessaging(IMessaging& target, std::string_view method, const Values& in, Values& out) {
  return Dispatch(target, method, in, out);
}

HRESULT InvokeClient(IClient& target, std::string_view method, const Values& in, Values& out) {
  return Dispatch(target, method, in, out);
}

HRESULT InvokeAdmin(IQVNXAdmin& target, std::string_view method, const Values& in, Values& out) {
  return Dispatch(target, method, in, out);
}
