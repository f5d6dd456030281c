#pragma once
// The connector service's local server: its four classes and their interfaces, as the service
// implements them and as other programs (the administration snap-in, qvnx-rpc, programs that submit
// messages) call them. This header stands where a type library stands on Windows: one description
// shared by the server and every client.
//
// Every method returns an HRESULT. Texts are Windows-1252 (the RPC layer carries them as UTF-8); a
// "long" is 32 bits. Out-values are written only when the method succeeds. Texts a method returns
// belong to the caller.
//
// Identifiers: the service registers the classes under HKCR\CLSID with an AppID whose LocalService
// names the hosting service, "QuorvaneEX" or "QuorvaneSV"; the type library QVNXGatewayLib has version
// 1.0. Each is written once, in its braced text form (what clients send and the registry holds); the
// GUID of the same name is read from that text when compiled.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/hresult.h"
#include "platform/com/guid.h"

inline constexpr std::string_view kClsidCQVNXStatus = "{3640A8C3-0512-11D5-99F8-0000D1109681}";
inline constexpr std::string_view kClsidCQVNXMessaging = "{3640A8C7-0512-11D5-99F8-0000D1109681}";
inline constexpr std::string_view kClsidCQVNXClient = "{3640A8D0-0512-11D5-99F8-0000D1109681}";
inline constexpr std::string_view kClsidCQVNXAdmin = "{3640A8CF-0512-11D5-99F8-0000D1109681}";
inline constexpr std::string_view kIidICallList = "{3640A8C5-0512-11D5-99F8-0000D1109681}";
inline constexpr std::string_view kIidIMessaging = "{3640A8C6-0512-11D5-99F8-0000D1109681}";
inline constexpr std::string_view kIidIClient = "{3640A8D1-0512-11D5-99F8-0000D1109681}";
inline constexpr std::string_view kIidIQVNXAdmin = "{3640A8CE-0512-11D5-99F8-0000D1109681}";
inline constexpr std::string_view kLibidQVNXGatewayLib = "{3640A8C4-0512-11D5-99F8-0000D1109681}";

inline constexpr CLSID CLSID_CQVNXStatus = qvnx::com::GuidLiteral(kClsidCQVNXStatus);
inline constexpr CLSID CLSID_CQVNXMessaging = qvnx::com::GuidLiteral(kClsidCQVNXMessaging);
inline constexpr CLSID CLSID_CQVNXClient = qvnx::com::GuidLiteral(kClsidCQVNXClient);
inline constexpr CLSID CLSID_CQVNXAdmin = qvnx::com::GuidLiteral(kClsidCQVNXAdmin);
inline constexpr IID IID_ICallList = qvnx::com::GuidLiteral(kIidICallList);
inline constexpr IID IID_IMessaging = qvnx::com::GuidLiteral(kIidIMessaging);
inline constexpr IID IID_IClient = qvnx::com::GuidLiteral(kIidIClient);
inline constexpr IID IID_IQVNXAdmin = qvnx::com::GuidLiteral(kIidIQVNXAdmin);
inline constexpr GUID LIBID_QVNXGatewayLib = qvnx::com::GuidLiteral(kLibidQVNXGatewayLib);

// The service cannot take the request now: it is still starting or already stopping (its message flow
// does not exist); nothing was queued. HRESULT_FROM_WIN32(ERROR_NOT_READY).
inline constexpr HRESULT kHrServiceNotReady = HRESULT_FROM_WIN32(21);

// The results of GetCall that are successes but give no row.
inline constexpr HRESULT kGetCallNoSuchRow = 6;   // no row has that index in the last snapshot
inline constexpr HRESULT kGetCallEmptyRow = 14;  // the row holds no call

// The queue of calls of the service, as one object's snapshot.
class ICallList {
 public:
  virtual ~ICallList() = default;
  // Takes a new snapshot of the call queue (empty when the service's dispatcher does not exist yet).
  [[nodiscard]] virtual HRESULT Snapshot() = 0;
  // The number of rows of the last snapshot.
  [[nodiscard]] virtual HRESULT GetCount(int32_t* count) = 0;
  // Row `index` (from 0) of the last snapshot: the access entry being tried (its password or security
  // code left empty), the port ("" waiting, "socket" for a network call, else the modem's port), the
  // number of pages, and the type (0 numeric, otherwise alphanumeric). S_OK, kGetCallNoSuchRow or
  // kGetCallEmptyRow.
  [[nodiscard]] virtual HRESULT GetCall(int index, std::string* address, std::string* port, int32_t* page_count,
                          int32_t* type) = 0;
};

// Messages to a device described by the caller's own access settings. Each method builds a one-off
// alphanumeric device address and submits the message; id_list receives the message ids of the queued
// pages joined by ";" (empty when nothing was queued, e.g. for an invalid address). E_INVALIDARG when a
// text that becomes part of the address holds one of its separators.
class IMessaging {
 public:
  virtual ~IMessaging() = default;
  [[nodiscard]] virtual HRESULT SendTAP(const std::string& from_name, const std::string& to_name, const std::string& phone_number,
                          const std::string& port_settings, const std::string& password, int32_t messages_per_call,
                          int32_t characters_per_message, const std::string& pin, const std::string& message,
                          std::string* id_list) = 0;
  [[nodiscard]] virtual HRESULT SendSNPP(const std::string& from_name, const std::string& to_name, const std::string& address,
                           const std::string& port, int32_t characters_per_message, const std::string& pin,
                           const std::string& message, std::string* id_list) = 0;
  [[nodiscard]] virtual HRESULT SendWCTP(const std::string& from_name, const std::string& to_name, const std::string& address,
                           const std::string& port, const std::string& path, int32_t characters_per_message,
                           const std::string& pin, const std::string& message, std::string* id_list) = 0;
  [[nodiscard]] virtual HRESULT SendSMPP(const std::string& from_name, const std::string& to_name, const std::string& address,
                           const std::string& port, const std::string& username, const std::string& password,
                           const std::string& system_type, const std::string& source_address,
                           int32_t characters_per_message, const std::string& pin, const std::string& message,
                           std::string* id_list) = 0;
};

// Messages to a device address the caller gives whole, and the group send log.
class IClient {
 public:
  virtual ~IClient() = default;
  [[nodiscard]] virtual HRESULT SendMessage(const std::string& from_name, const std::string& to_name, const std::string& address,
                              const std::string& message, std::string* id_list) = 0;
  [[nodiscard]] virtual HRESULT LogGroupSend(const std::string& from_name, const std::string& group_name,
                               const std::string& message) = 0;
};

// Administration requests.
class IQVNXAdmin {
 public:
  virtual ~IQVNXAdmin() = default;
  // Changes nothing: configuration changes take effect when the service restarts.
  [[nodiscard]] virtual HRESULT ConfigurationRefresh() = 0;
  // Starts a rescan of the reminder settings in the directory (nothing in standalone mode).
  [[nodiscard]] virtual HRESULT RemindersRefreshPersonList() = 0;
};
