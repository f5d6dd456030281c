#pragma once
// CSslSocket: the TLS client socket of the SNPP engine.
//
// Create makes the TCP socket; Connect connects it, runs the TLS handshake and checks the server's
// certificate in this order: the leaf's validity dates, the chain to a trusted root, the host name,
// revocation (a revoked certificate fails; a status that cannot be determined passes). Send and
// Receive then carry the dialogue; IOCtl(FIONREAD) counts the bytes waiting on the socket plus those
// the object already holds (decrypted and not yet delivered); Close sends the TLS close notification
// and closes the socket. Trust: system CA store plus the extra CA file setting (platform/net).
//
// Results follow the Windows socket class this replaces: Create/Connect 1 or 0, with the cause in
// GetLastError(): Winsock-style socket codes (10060 timed out, 10061 refused), SEC_E_CERT_EXPIRED,
// CERT_E_CHAINING / CERT_E_UNTRUSTEDROOT (and the other chain codes of platform/net/net_errors.h),
// CERT_E_CN_NO_MATCH, CRYPT_E_REVOKED, SEC_E_WRONG_PRINCIPAL, SEC_I_INCOMPLETE_CREDENTIALS (the server
// asked for a client certificate), SEC_E_NO_CREDENTIALS, 240 (closed during the handshake).
// Trace lines use Debug category 128.
//
// One object is used by one thread at a time; it holds no locks. A failed Connect leaves the socket
// open: Close it before the next Create.

#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "platform/net/tcp_socket.h"
#include "platform/net/tls_client.h"

// Protocol bits of the enabled-protocols argument (0 leaves the choice to the library).
constexpr uint32_t SP_PROT_TLS1_0_CLIENT = 0x00000080;
constexpr uint32_t SP_PROT_TLS1_1_CLIENT = 0x00000200;
constexpr uint32_t SP_PROT_TLS1_2_CLIENT = 0x00000800;
constexpr uint32_t SP_PROT_TLS1_3_CLIENT = 0x00002000;

class CSslSocket {
 public:
  // Waits the object never exceeds: TCP connect, handshake, and one Send or Receive.
  static constexpr uint32_t kConnectTimeoutMs = 21000;
  static constexpr uint32_t kHandshakeTimeoutMs = 60000;
  static constexpr uint32_t kTransferTimeoutMs = 60000;

  CSslSocket();
  // Frees the TLS session and closes the socket if still open.
  virtual ~CSslSocket();
  CSslSocket(const CSslSocket&) = delete;
  CSslSocket& operator=(const CSslSocket&) = delete;

  // Makes the TCP socket and keeps the arguments: the common name of a client certificate (empty or
  // null: none), the machine-store flag and the enabled protocols. 1 or 0.
  int Create(const char* subject_name = nullptr, int machine_store = 0, uint32_t enabled_protocols = 0);
  // 1 when the connection is secure and the server's certificate passed every check, else 0.
  int Connect(const sockaddr_in* address, int address_length, const char* server_name);
  // Bytes of `data` handed over (all of them), 0 when the connection is not secure, -1 on a socket
  // error. `flags` is not used.
  virtual int Send(const char* data, int length, int flags);
  // Bytes delivered into `buffer` (at most `size`), 0 when none: waits for network data only when the
  // object holds none. Decrypted bytes that do not fit stay for the next call. `flags` is not used.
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
  uint32_t PerformClientHandshake(const char* server_name);
  uint32_t VerifyServerCertificate(const char* server_name);
  qvnx::net::TlsOptions ProtocolOptions() const;

  std::string m_sSubjectName;
  int m_bMachineStore = 0;
  uint32_t m_dwProtocols = 0;
  uint32_t m_dwLastError = 0;
  bool m_bSecure = false;
  std::string m_sLeftover;  // decrypted bytes not yet delivered
  qvnx::net::TcpSocket m_socket;
  qvnx::net::TlsClient m_tls;
};
