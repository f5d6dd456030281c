#pragma once
// Typed clients of the service's four classes: each proxy creates its object in the service (on this
// machine, or on another through the TLS listener) and forwards every interface call to it. A proxy
// holds one connection of its own; destroying it releases the object.
//
//   std::unique_ptr<CallListProxy> queue;
//   HRESULT hr = CallListProxy::Create(qvnx::rpc::Destination{}, queue);   // the service named by the
//   if (SUCCEEDED(hr)) hr = queue->Snapshot();                             // class registration
//
// Create results: those of qvnx::rpc::CreateInstance (platform/rpc/client.h). Call results: the server's,
// or the RPC layer's when the call could not be made (RPC_E_DISCONNECTED once the connection is lost);
// kHrInvalidData when the answer does not have the method's shape. A proxy may be used from several
// threads; its calls are made one at a time.

#include <memory>
#include <string>

#include "common/rpc/qvnx_interfaces.h"
#include "platform/rpc/client.h"

class CallListProxy final : public ICallList {
 public:
  [[nodiscard]] static HRESULT Create(const qvnx::rpc::Destination& where, std::unique_ptr<CallListProxy>& out);
  [[nodiscard]] HRESULT Snapshot() override;
  [[nodiscard]] HRESULT GetCount(int32_t* count) override;
  [[nodiscard]] HRESULT GetCall(int index, std::string* address, std::string* port, int32_t* page_count, int32_t* type) override;

 private:
  explicit CallListProxy(std::unique_ptr<qvnx::rpc::RemoteObject> remote) : remote_(std::move(remote)) {}
  std::unique_ptr<qvnx::rpc::RemoteObject> remote_;
};

class MessagingProxy final : public IMessaging {
 public:
  [[nodiscard]] static HRESULT Create(const qvnx::rpc::Destination& where, std::unique_ptr<MessagingProxy>& out);
  [[nodiscard]] HRESULT SendTAP(const std::string& from_name, const std::string& to_name, const std::string& phone_number,
                  const std::string& port_settings, const std::string& password, int32_t messages_per_call,
                  int32_t characters_per_message, const std::string& pin, const std::string& message,
                  std::string* id_list) override;
  [[nodiscard]] HRESULT SendSNPP(const std::string& from_name, const std::string& to_name, const std::string& address,
                   const std::string& port, int32_t characters_per_message, const std::string& pin,
                   const std::string& message, std::string* id_list) override;
  [[nodiscard]] HRESULT SendWCTP(const std::string& from_name, const std::string& to_name, const std::string& address,
                   const std::string& port, const std::string& path, int32_t characters_per_message,
                   const std::string& pin, const std::string& message, std::string* id_list) override;
  [[nodiscard]] HRESULT SendSMPP(const std::string& from_name, const std::string& to_name, const std::string& address,
                   const std::string& port, const std::string& username, const std::string& password,
                   const std::string& system_type, const std::string& source_address, int32_t characters_per_message,
                   const std::string& pin, const std::string& message, std::string* id_list) override;

 private:
  explicit MessagingProxy(std::unique_ptr<qvnx::rpc::RemoteObject> remote) : remote_(std::move(remote)) {}
  std::unique_ptr<qvnx::rpc::RemoteObject> remote_;
};

class ClientProxy final : public IClient {
 public:
  [[nodiscard]] static HRESULT Create(const qvnx::rpc::Destination& where, std::unique_ptr<ClientProxy>& out);
  [[nodiscard]] HRESULT SendMessage(const std::string& from_name, const std::string& to_name, const std::string& address,
                      const std::string& message, std::string* id_list) override;
  [[nodiscard]] HRESULT LogGroupSend(const std::string& from_name, const std::string& group_name,
                       const std::string& message) override;

 private:
  explicit ClientProxy(std::unique_ptr<qvnx::rpc::RemoteObject> remote) : remote_(std::move(remote)) {}
  std::unique_ptr<qvnx::rpc::RemoteObject> remote_;
};

class AdminProxy final : public IQVNXAdmin {
 public:
  [[nodiscard]] static HRESULT Create(const qvnx::rpc::Destination& where, std::unique_ptr<AdminProxy>& out);
  [[nodiscard]] HRESULT ConfigurationRefresh() override;
  [[nodiscard]] HRESULT RemindersRefreshPersonList() override;

 private:
  explicit AdminProxy(std::unique_ptr<qvnx::rpc::RemoteObject> remote) : remote_(std::move(remote)) {}
  std::unique_ptr<qvnx::rpc::RemoteObject> remote_;
};

// The generic form qvnx-rpc uses: one method of an interface called on `object` by name, with the
// in-values checked against the table before anything is sent and the out-values checked after.
struct MethodInfo;
[[nodiscard]] HRESULT CallByTable(qvnx::rpc::RemoteObject& object, const MethodInfo& method, const qvnx::rpc::Values& in,
                    qvnx::rpc::Values& out);
