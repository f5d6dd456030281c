#include "common/rpc/interface_stubs.h"

#include <string>

#include "common/rpc/interface_table.h"
#include "platform/rpc/rpc_errors.h"

using qvnx::rpc::Values;

namespace {

// Checks the call against the table; on success `m` is the method's canonical entry.
HRESULT Resolve(std::string_view interface_name, std::string_view method, const Values& in, const MethodInfo*& m) {
  m = FindMethod(*FindInterface(interface_name), method);
  if (m == nullptr) return qvnx::rpc::DISP_E_UNKNOWNNAME;
  return CheckValues(m->in, in);
}

bool Is(const MethodInfo* m, std::string_view name) { return name == m->name; }

const std::string& S(const Values& in, size_t i) { return std::get<std::string>(in[i]); }
int32_t N(const Values& in, size_t i) { return std::get<int32_t>(in[i]); }

// Runs a Send method whose only out-value is the id list.
template <typename F>
HRESULT WithIdList(Values& out, F call) {
  std::string id_list;
  HRESULT hr = call(&id_list);
  if (SUCCEEDED(hr)) out = {id_list};
  return hr;
}

}  // namespace

HRESULT InvokeCallList(ICallList& target, std::string_view method, const Values& in, Values& out) {
  const MethodInfo* m = nullptr;
  HRESULT hr = Resolve("ICallList", method, in, m);
  if (FAILED(hr)) return hr;
  if (Is(m, "Snapshot")) return target.Snapshot();
  if (Is(m, "GetCount")) {
    int32_t count = 0;
    hr = target.GetCount(&count);
    if (SUCCEEDED(hr)) out = {count};
    return hr;
  }
  std::string address;
  std::string port;
  int32_t page_count = 0;
  int32_t type = 0;
  hr = target.GetCall(N(in, 0), &address, &port, &page_count, &type);
  if (hr == S_OK) out = {address, port, page_count, type};
  return hr;
}

HRESULT InvokeMessaging(IMessaging& target, std::string_view method, const Values& in, Values& out) {
  const MethodInfo* m = nullptr;
  HRESULT hr = Resolve("IMessaging", method, in, m);
  if (FAILED(hr)) return hr;
  if (Is(m, "SendTAP")) {
    return WithIdList(out, [&](std::string* ids) {
      return target.SendTAP(S(in, 0), S(in, 1), S(in, 2), S(in, 3), S(in, 4), N(in, 5), N(in, 6), S(in, 7), S(in, 8),
                            ids);
    });
  }
  if (Is(m, "SendSNPP")) {
    return WithIdList(out, [&](std::string* ids) {
      return target.SendSNPP(S(in, 0), S(in, 1), S(in, 2), S(in, 3), N(in, 4), S(in, 5), S(in, 6), ids);
    });
  }
  if (Is(m, "SendWCTP")) {
    return WithIdList(out, [&](std::string* ids) {
      return target.SendWCTP(S(in, 0), S(in, 1), S(in, 2), S(in, 3), S(in, 4), N(in, 5), S(in, 6), S(in, 7), ids);
    });
  }
  return WithIdList(out, [&](std::string* ids) {
    return target.SendSMPP(S(in, 0), S(in, 1), S(in, 2), S(in, 3), S(in, 4), S(in, 5), S(in, 6), S(in, 7), N(in, 8),
                           S(in, 9), S(in, 10), ids);
  });
}

HRESULT InvokeClient(IClient& target, std::string_view method, const Values& in, Values& out) {
  const MethodInfo* m = nullptr;
  HRESULT hr = Resolve("IClient", method, in, m);
  if (FAILED(hr)) return hr;
  if (Is(m, "SendMessage")) {
    return WithIdList(out, [&](std::string* ids) { return target.SendMessage(S(in, 0), S(in, 1), S(in, 2), S(in, 3), ids); });
  }
  return target.LogGroupSend(S(in, 0), S(in, 1), S(in, 2));
}

HRESULT InvokeAdmin(IQVNXAdmin& target, std::string_view method, const Values& in, Values&) {
  const MethodInfo* m = nullptr;
  HRESULT hr = Resolve("IQVNXAdmin", method, in, m);
  if (FAILED(hr)) return hr;
  if (Is(m, "ConfigurationRefresh")) return target.ConfigurationRefresh();
  return target.RemindersRefreshPersonList();
}
