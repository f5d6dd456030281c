#include "common/rpc/interface_proxies.h"

#include "common/rpc/interface_table.h"
#include "platform/rpc/rpc_errors.h"

using qvnx::rpc::Destination;
using qvnx::rpc::RemoteObject;
using qvnx::rpc::Values;

namespace {

template <typename Proxy>
HRESULT CreateProxy(const char* interface_name, const Destination& where, std::unique_ptr<Proxy>& out,
                    Proxy* (*make)(std::unique_ptr<RemoteObject>)) {
  const InterfaceInfo* info = FindInterface(interface_name);
  std::unique_ptr<RemoteObject> remote;
  HRESULT hr = qvnx::rpc::CreateInstance(info->clsid, info->iid, where, remote);
  if (FAILED(hr)) return hr;
  out.reset(make(std::move(remote)));
  return hr;
}

HRESULT Call(RemoteObject& remote, const char* interface_name, const char* method, const Values& in, Values& out) {
  return CallByTable(remote, *FindMethod(*FindInterface(interface_name), method), in, out);
}

// A Send method: its one out-value is the id list.
HRESULT CallWithIdList(RemoteObject& remote, const char* interface_name, const char* method, const Values& in,
                       std::string* id_list) {
  Values out;
  HRESULT hr = Call(remote, interface_name, method, in, out);
  if (SUCCEEDED(hr) && !out.empty() && id_list != nullptr) *id_list = std::get<std::string>(out[0]);
  return hr;
}

}  // namespace

HRESULT CallByTable(RemoteObject& object, const MethodInfo& method, const Values& in, Values& out) {
  out.clear();
  HRESULT hr = CheckValues(method.in, in);
  if (FAILED(hr)) return hr;
  hr = object.Invoke(method.name, in, out);
  // S_OK brings every out-value; another success (GetCall's 6 and 14) none; a failure none either.
  bool shaped = hr == S_OK ? SUCCEEDED(CheckValues(method.out, out)) : out.empty();
  if (!shaped) {
    out.clear();
    return qvnx::rpc::kHrInvalidData;
  }
  return hr;
}

// ---- ICallList ----

HRESULT CallListProxy::Create(const Destination& where, std::unique_ptr<CallListProxy>& out) {
  return CreateProxy<CallListProxy>("ICallList", where, out,
                                    [](std::unique_ptr<RemoteObject> r) { return new CallListProxy(std::move(r)); });
}

HRESULT CallListProxy::Snapshot() {
  Values out;
  return Call(*remote_, "ICallList", "Snapshot", {}, out);
}

HRESULT CallListProxy::GetCount(int32_t* count) {
  Values out;
  HRESULT hr = Call(*remote_, "ICallList", "GetCount", {}, out);
  if (SUCCEEDED(hr) && out.size() == 1 && count != nullptr) *count = std::get<int32_t>(out[0]);
  return hr;
}

HRESULT CallListProxy::GetCall(int index, std::string* address, std::string* port, int32_t* page_count,
                               int32_t* type) {
  Values out;
  HRESULT hr = Call(*remote_, "ICallList", "GetCall", {int32_t{index}}, out);
  if (hr != S_OK || out.size() != 4) return hr;
  if (address != nullptr) *address = std::get<std::string>(out[0]);
  if (port != nullptr) *port = std::get<std::string>(out[1]);
  if (page_count != nullptr) *page_count = std::get<int32_t>(out[2]);
  if (type != nullptr) *type = std::get<int32_t>(out[3]);
  return hr;
}

// ---- IMessaging ----

HRESULT MessagingProxy::Create(const Destination& where, std::unique_ptr<MessagingProxy>& out) {
  return CreateProxy<MessagingProxy>("IMessaging", where, out,
                                     [](std::unique_ptr<RemoteObject> r) { return new MessagingProxy(std::move(r)); });
}

HRESULT MessagingProxy::SendTAP(const std::string& from_name, const std::string& to_name,
                                const std::string& phone_number, const std::string& port_settings,
                                const std::string& password, int32_t messages_per_call,
                                int32_t characters_per_message, const std::string& pin, const std::string& message,
                                std::string* id_list) {
  return CallWithIdList(*remote_, "IMessaging", "SendTAP",
                        {from_name, to_name, phone_number, port_settings, password, messages_per_call,
                         characters_per_message, pin, message},
                        id_list);
}

HRESULT MessagingProxy::SendSNPP(const std::string& from_name, const std::string& to_name,
                                 const std::string& address, const std::string& port, int32_t characters_per_message,
                                 const std::string& pin, const std::string& message, std::string* id_list) {
  return CallWithIdList(*remote_, "IMessaging", "SendSNPP",
                        {from_name, to_name, address, port, characters_per_message, pin, message}, id_list);
}

HRESULT MessagingProxy::SendWCTP(const std::string& from_name, const std::string& to_name,
                                 const std::string& address, const std::string& port, const std::string& path,
                                 int32_t characters_per_message, const std::string& pin, const std::string& message,
                                 std::string* id_list) {
  return CallWithIdList(*remote_, "IMessaging", "SendWCTP",
                        {from_name, to_name, address, port, path, characters_per_message, pin, message}, id_list);
}

HRESULT MessagingProxy::SendSMPP(const std::string& from_name, const std::string& to_name,
                                 const std::string& address, const std::string& port, const std::string& username,
                                 const std::string& password, const std::string& system_type,
                                 const std::string& source_address, int32_t characters_per_message,
                                 const std::string& pin, const std::string& message, std::string* id_list) {
  return CallWithIdList(*remote_, "IMessaging", "SendSMPP",
                        {from_name, to_name, address, port, username, password, system_type, source_address,
                         characters_per_message, pin, message},
                        id_list);
}

// ---- IClient ----

HRESULT ClientProxy::Create(const Destination& where, std::unique_ptr<ClientProxy>& out) {
  return CreateProxy<ClientProxy>("IClient", where, out,
                                  [](std::unique_ptr<RemoteObject> r) { return new ClientProxy(std::move(r)); });
}

HRESULT ClientProxy::SendMessage(const std::string& from_name, const std::string& to_name,
                                 const std::string& address, const std::string& message, std::string* id_list) {
  return CallWithIdList(*remote_, "IClient", "SendMessage", {from_name, to_name, address, message}, id_list);
}

HRESULT ClientProxy::LogGroupSend(const std::string& from_name, const std::string& group_name,
                                  const std::string& message) {
  Values out;
  return Call(*remote_, "IClient", "LogGroupSend", {from_name, group_name, message}, out);
}

// ---- IQVNXAdmin ----

HRESULT AdminProxy::Create(const Destination& where, std::unique_ptr<AdminProxy>& out) {
  return CreateProxy<AdminProxy>("IQVNXAdmin", where, out,
                                 [](std::unique_ptr<RemoteObject> r) { return new AdminProxy(std::move(r)); });
}

HRESULT AdminProxy::ConfigurationRefresh() {
  Values out;
  return Call(*remote_, "IQVNXAdmin", "ConfigurationRefresh", {}, out);
}

HRESULT AdminProxy::RemindersRefreshPersonList() {
  Values out;
  return Call(*remote_, "IQVNXAdmin", "RemindersRefreshPersonList", {}, out);
}
