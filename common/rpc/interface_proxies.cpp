/*
 * Turns calls on the typed proxies into calls by method name on a remote object. A proxy's Create
 * looks up the class and interface identifiers in the interface table, has the object created at
 * the destination and wraps the connection. Each interface method then hands its arguments to
 * Forward, which goes through the binding of that member function to CallByTable. CallByTable
 * checks the values in both directions against the table, so an answer of the wrong shape becomes
 * an error instead of reaching the caller.
 */
#include "common/rpc/interface_proxies.h"

#include "common/rpc/interface_table.h"
#include "common/rpc/method_binding.h"
#include "platform/rpc/rpc_errors.h"

using qvnx::rpc::Destination;
using qvnx::rpc::RemoteObject;
using qvnx::rpc::Values;

namespace {

// Finds the table entry through the interface type, so a proxy must be paired with the interface
// it implements. The proxy constructors are private, which is why the object is made by a function
// passed in from the proxy's own Create. On failure out keeps whatever it held; on success its
// previous proxy is destroyed and replaced.
template <typename Proxy, typename Interface>
[[nodiscard]] HRESULT CreateProxy(const Destination& where, std::unique_ptr<Proxy>& out,
                    Proxy* (*make)(std::unique_ptr<RemoteObject>)) {
  const InterfaceInfo& info = InterfaceOf<Interface>();
  std::unique_ptr<RemoteObject> remote;
  HRESULT hr = qvnx::rpc::CreateInstance(info.clsid, info.iid, where, remote);
  if (FAILED(hr)) return hr;
  out.reset(make(std::move(remote)));
  return hr;
}

// Calls the method `Fn` on the remote object with the proxy method's own arguments, in their order.
template <auto Fn, typename... A>
[[nodiscard]] HRESULT Forward(RemoteObject& remote, A&&... args) {
  // The binding supplies the method's table entry and the in-values, and the lambda adds the
  // connection. Fn is a template argument, so the method is chosen at compile time and no name is
  // spelled here.
  return qvnx::rpc_binding::Binding<Fn>::Forward(
      [&remote](const MethodInfo& m, const Values& in, Values& out) { return CallByTable(remote, m, in, out); },
      std::forward<A>(args)...);
}

}  // namespace

// Clears out first, so that a call refused by the input check leaves no values from an earlier
// call behind. In-values of the wrong count or kind are refused before Invoke and cause no
// traffic.
HRESULT CallByTable(RemoteObject& object, const MethodInfo& method, const Values& in, Values& out) {
  out.clear();
  HRESULT hr = CheckValues(method.in, in);
  if (FAILED(hr)) return hr;
  hr = object.Invoke(method.name, in, out);
  // S_OK brings every out-value; another success (GetCall's 6 and 14) none; a failure none either.
  bool shaped = hr == S_OK ? SUCCEEDED(CheckValues(method.out, out)) : out.empty();
  // An S_OK from GetCount with a text in place of the number ends here, as does one with no value.
  // A failure code that arrives together with values is also replaced, so the caller then sees
  // kHrInvalidData and not the server's code.
  if (!shaped) {
    out.clear();
    return qvnx::rpc::kHrInvalidData;
  }
  return hr;
}

// ---- ICallList ----

HRESULT CallListProxy::Create(const Destination& where, std::unique_ptr<CallListProxy>& out) {
  // The lambda is written inside a member of CallListProxy and may therefore use the private
  // constructor. It captures nothing, which lets it convert to the plain function pointer that
  // CreateProxy takes.
  return CreateProxy<CallListProxy, ICallList>(
      where, out, [](std::unique_ptr<RemoteObject> r) { return new CallListProxy(std::move(r)); });
}

HRESULT CallListProxy::Snapshot() { return Forward<&ICallList::Snapshot>(*remote_); }

HRESULT CallListProxy::GetCount(int32_t* count) { return Forward<&ICallList::GetCount>(*remote_, count); }

// Results 6 and 14 are successes without out-values. A caller has to compare with S_OK, since
// SUCCEEDED alone does not show that a call's details were delivered.
HRESULT CallListProxy::GetCall(int index, std::string* address, std::string* port, int32_t* page_count,
                               int32_t* type) {
  return Forward<&ICallList::GetCall>(*remote_, index, address, port, page_count, type);
}

// ---- IMessaging ----

HRESULT MessagingProxy::Create(const Destination& where, std::unique_ptr<MessagingProxy>& out) {
  return CreateProxy<MessagingProxy, IMessaging>(
      where, out, [](std::unique_ptr<RemoteObject> r) { return new MessagingProxy(std::move(r)); });
}

// The arguments travel by position. Neighbouring strings such as phone_number and port_settings
// could be swapped here without a compile error, and CheckValues would not notice either, because
// it compares only the count and whether a value is text.
HRESULT MessagingProxy::SendTAP(const std::string& from_name, const std::string& to_name,
                                const std::string& phone_number, const std::string& port_settings,
                                const std::string& password, int32_t messages_per_call,
                                int32_t characters_per_message, const std::string& pin, const std::string& message,
                                std::string* id_list) {
  return Forward<&IMessaging::SendTAP>(*remote_, from_name, to_name, phone_number, port_settings, password,
                                       messages_per_call, characters_per_message, pin, message, id_list);
}

HRESULT MessagingProxy::SendSNPP(const std::string& from_name, const std::string& to_name,
                                 const std::string& address, const std::string& port, int32_t characters_per_message,
                                 const std::string& pin, const std::string& message, std::string* id_list) {
  return Forward<&IMessaging::SendSNPP>(*remote_, from_name, to_name, address, port, characters_per_message, pin,
                                        message, id_list);
}

// Differs from SendSNPP by path, which must stay between port and characters_per_message to match
// the order in IMessaging.
HRESULT MessagingProxy::SendWCTP(const std::string& from_name, const std::string& to_name,
                                 const std::string& address, const std::string& port, const std::string& path,
                                 int32_t characters_per_message, const std::string& pin, const std::string& message,
                                 std::string* id_list) {
  return Forward<&IMessaging::SendWCTP>(*remote_, from_name, to_name, address, port, path, characters_per_message,
                                        pin, message, id_list);
}

// Eight strings precede the one number, so the order of address, port, username, password,
// system_type and source_address rests on this line-up alone.
HRESULT MessagingProxy::SendSMPP(const std::string& from_name, const std::string& to_name,
                                 const std::string& address, const std::string& port, const std::string& username,
                                 const std::string& password, const std::string& system_type,
                                 const std::string& source_address, int32_t characters_per_message,
                                 const std::string& pin, const std::string& message, std::string* id_list) {
  return Forward<&IMessaging::SendSMPP>(*remote_, from_name, to_name, address, port, username, password,
                                        system_type, source_address, characters_per_message, pin, message, id_list);
}

// ---- IClient ----

HRESULT ClientProxy::Create(const Destination& where, std::unique_ptr<ClientProxy>& out) {
  return CreateProxy<ClientProxy, IClient>(
      where, out, [](std::unique_ptr<RemoteObject> r) { return new ClientProxy(std::move(r)); });
}

HRESULT ClientProxy::SendMessage(const std::string& from_name, const std::string& to_name,
                                 const std::string& address, const std::string& message, std::string* id_list) {
  return Forward<&IClient::SendMessage>(*remote_, from_name, to_name, address, message, id_list);
}

// Has no output parameter, so an S_OK answer must come back without values or CallByTable rejects
// it.
HRESULT ClientProxy::LogGroupSend(const std::string& from_name, const std::string& group_name,
                                  const std::string& message) {
  return Forward<&IClient::LogGroupSend>(*remote_, from_name, group_name, message);
}

// ---- IQVNXAdmin ----

HRESULT AdminProxy::Create(const Destination& where, std::unique_ptr<AdminProxy>& out) {
  return CreateProxy<AdminProxy, IQVNXAdmin>(
      where, out, [](std::unique_ptr<RemoteObject> r) { return new AdminProxy(std::move(r)); });
}

// With no parameters in either direction, the result code is all that the answer carries.
HRESULT AdminProxy::ConfigurationRefresh() { return Forward<&IQVNXAdmin::ConfigurationRefresh>(*remote_); }

HRESULT AdminProxy::RemindersRefreshPersonList() {
  return Forward<&IQVNXAdmin::RemindersRefreshPersonList>(*remote_);
}
