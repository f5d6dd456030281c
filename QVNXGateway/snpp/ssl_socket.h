#pragma once
// CSslSocket: the TLS socket of the SNPP engine, with a server side that nothing in the service uses.
//
// Create makes the TCP socket; Connect connects it, runs the TLS handshake and checks the server's
// certificate in this order: the leaf's validity dates, the chain to a trusted root, the host name,
// revocation (a revoked certificate fails; a status that cannot be determined passes). Send and
// Receive then carry the dialogue; IOCtl(FIONREAD) counts the bytes waiting on the socket plus those
// the object already holds (decrypted and not yet delivered); Close sends the TLS close notification
// and closes the socket. Trust: system CA store plus the extra CA file setting (platform/net).
//
// Own certificates come from the certificate store ("MY", platform/net/certificate_store.h), found by
// the common name given to Create: the client certificate a server may ask for, and the certificate of
// the server side. The server side: Create, Bind, Listen (loads the certificate), then Accept for each
// connection, which runs the server handshake in the new object; when Listen asked for client
// certificates, a client without one that the trust store verifies is refused. (Under TLS 1.3 the
// client's handshake ends before the server judges its certificate: a refused client then learns it
// from its first Receive.)
//
// Results follow the Windows socket class this replaces: Create/Connect 1 or 0, with the cause in
// GetLastError(): Winsock-style socket codes (10060 timed out, 10061 refused), SEC_E_CERT_EXPIRED,
// CERT_E_CHAINING / CERT_E_UNTRUSTEDROOT (and the other chain codes of platform/net/net_errors.h),
// CERT_E_CN_NO_MATCH, CRYPT_E_REVOKED, SEC_E_WRONG_PRINCIPAL, SEC_I_INCOMPLETE_CREDENTIALS (the server
// asked for a client certificate and none was named to Create), SEC_E_NO_CREDENTIALS (the own certificate named to Create is not in
// the store, or its key is missing, refused or unusable), 240 (closed during the handshake); on the
// server side also SEC_E_INCOMPLETE_CREDENTIALS (a required client certificate was not sent) and the
// chain codes for a client certificate that is not trusted.
// Trace lines use Debug category 128.
//
// One object is used by one thread at a time; it holds no locks. A failed Connect leaves the socket
// open: Close it before the next Create.

#include <netinet/in.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/net/tcp_socket.h"
#include "platform/net/tls_client.h"

// Protocol bits of the enabled-protocols argument (0 leaves the choice to the library).
constexpr uint32_t SP_PROT_TLS1_0_CLIENT = 0x00000080;
constexpr uint32_t SP_PROT_TLS1_1_CLIENT = 0x00000200;
constexpr uint32_t SP_PROT_TLS1_2_CLIENT = 0x00000800;
constexpr uint32_t SP_PROT_TLS1_3_CLIENT = 0x00002000;
constexpr uint32_t SP_PROT_TLS1_0_SERVER = 0x00000040;
constexpr uint32_t SP_PROT_TLS1_1_SERVER = 0x00000100;
constexpr uint32_t SP_PROT_TLS1_2_SERVER = 0x00000400;
constexpr uint32_t SP_PROT_TLS1_3_SERVER = 0x00001000;

class CSslSocket {
 public:
  // Waits the object never exceeds: TCP connect, handshake, one Send or Receive, and one Accept.
  static constexpr uint32_t kConnectTimeoutMs = 21000;
  static constexpr uint32_t kAcceptTimeoutMs = 60000;
  static constexpr uint32_t kHandshakeTimeoutMs = 60000;
  static constexpr uint32_t kTransferTimeoutMs = 60000;

  CSslSocket();
  // Frees the TLS session and closes the socket if still open.
  virtual ~CSslSocket();
  CSslSocket(const CSslSocket&) = delete;
  CSslSocket& operator=(const CSslSocket&) = delete;

  // Makes the TCP socket and keeps the arguments: the common name of the own certificate (empty or
  // null: none), the machine-store flag (one store serves both here) and the enabled protocols (client
  // and server bits alike). 1 or 0.
  int Create(const char* subject_name = nullptr, int machine_store = 0, uint32_t enabled_protocols = 0);
  // 1 when the connection is secure and the server's certificate passed every check, else 0.
  int Connect(const sockaddr_in* address, int address_length, const char* server_name);

  // --- Server side ---
  // Binds the socket to `address` (port 0: a free port). 1 or 0.
  int Bind(const sockaddr_in* address, int address_length);
  // The bound address; `*address_length` in: the room, out: the size used. 1 or 0.
  int GetSockName(sockaddr_in* address, int* address_length) const;
  // Loads the own certificate named to Create (SEC_E_NO_CREDENTIALS when there is none) and listens on
  // the bound socket (WSAEINVAL when not bound). `client_certificate_required`: each client must
  // present a certificate the trust store verifies. 1 or 0.
  int Listen(int backlog, int client_certificate_required);
  // Waits up to kAcceptTimeoutMs for a connection, accepts it into `new_socket` (which takes this
  // object's settings and certificate) and runs the server handshake there. `address` and
  // `address_length` (optional) get the client's address. 1 when the new connection is secure, else
  // 0 with the cause in both objects' last error; the new object keeps an accepted socket either way.
  virtual int Accept(CSslSocket* new_socket, sockaddr_in* address, int* address_length);
  // Bytes of `data` handed over (all of them), 0 when the connection is not secure, -1 on a socket
  // error. `flags` is not used.
  virtual int Send(const char* data, int length, int flags);
  // Bytes delivered into `buffer` (at most `size`), 0 when none: waits for network data only when the
  // object holds none. Records are read only until `size` bytes are there (so a peer that sends
  // without pause is read no further than the caller asks); decrypted bytes that do not fit stay for
  // the next call, later records stay on the connection. `flags` is not used.
  virtual int Receive(char* buffer, int size, int flags);
  // FIONREAD: `*argument` = waiting bytes as described above. 0, or -1 for any other command.
  int IOCtl(unsigned long command, uint32_t* argument);
  // Waits up to `timeout_ms` (real time) until something can be read: decrypted bytes the object holds,
  // or a readable socket (data, end of stream or an error, which the next Receive or IOCtl shows).
  // 0, WSAETIMEDOUT or the socket error.
  uint32_t WaitReadable(uint32_t timeout_ms) const;
  // TLS close notification, then the socket is closed; the next connection starts with Create.
  virtual void Close();

  uint32_t GetLastError() const { return m_dwLastError; }
  void SetLastError(uint32_t code) { m_dwLastError = code; }

 private:
  int ClientConnect(const char* server_name);
  uint32_t CreateClientCredentials();
  uint32_t CreateServerCredentials();
  uint32_t LoadOwnCertificate();
  void CopyServerSettings(const CSslSocket& listener);
  uint32_t PerformClientHandshake(const char* server_name);
  uint32_t VerifyServerCertificate(const char* server_name);
  qvnx::net::TlsOptions ProtocolOptions() const;

  bool m_bServerMode = false;
  std::string m_sSubjectName;
  int m_bMachineStore = 0;
  uint32_t m_dwProtocols = 0;
  std::shared_ptr<const qvnx::net::TlsIdentity> m_ownCertificate;
  std::filesystem::path m_store;  // the store directory, read from the setting on first use
  uint32_t m_dwLastError = 0;
  bool m_bClientCertificateRequired = false;
  bool m_bSecure = false;
  std::string m_sLeftover;  // decrypted bytes not yet delivered
  qvnx::net::TcpSocket m_socket;
  qvnx::net::TlsClient m_tls;
};
