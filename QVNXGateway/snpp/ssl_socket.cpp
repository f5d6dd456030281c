/*
 * Layers a TLS session over a TCP socket and puts the steps of each in order. The settings kept by
 * Create become the session's options when Connect or Accept runs the handshake, and m_bSecure,
 * set once that succeeded (for a client, also the certificate checks), is what lets Send and
 * Receive work. Decrypted bytes beyond what a caller asked for wait in m_sLeftover, which Receive,
 * IOCtl and WaitReadable all take into account. Failures are mostly reported as 0 or -1 with the
 * cause in the last error.
 */
#include "QVNXGateway/snpp/ssl_socket.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <ctime>

#include "QVNXGateway/events/event_writers.h"
#include "platform/base/strings.h"
#include "platform/net/certificate_store.h"
#include "platform/net/net_errors.h"

using namespace qvnx::net;

namespace {

void Trace(const char* text) { TraceEvent(kTraceSnpp, text); }

// The end of validity as local time, written as "%c" writes it.
std::string LocalTimeText(time_t t) {
  struct tm local {};
  localtime_r(&t, &local);
  char text[128];
  // strftime returns 0 when the text does not fit, and the result is then an empty string.
  size_t n = strftime(text, sizeof(text), "%c", &local);
  return std::string(text, n);
}

// TLS versions as wire numbers, lowest and highest, from the protocol bits.
struct ProtocolBit {
  uint32_t bit;
  uint16_t version;
};
// Must stay in ascending version order: ProtocolOptions takes the first match as the minimum and
// the last as the maximum.
constexpr ProtocolBit kProtocolBits[] = {
    {SP_PROT_TLS1_0_CLIENT | SP_PROT_TLS1_0_SERVER, 0x0301},
    {SP_PROT_TLS1_1_CLIENT | SP_PROT_TLS1_1_SERVER, 0x0302},
    {SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_2_SERVER, 0x0303},
    {SP_PROT_TLS1_3_CLIENT | SP_PROT_TLS1_3_SERVER, 0x0304},
};

}  // namespace

CSslSocket::CSslSocket() = default;

CSslSocket::~CSslSocket() { m_socket.Close(); }

// Only stores the settings; the certificate is looked up later, by Connect or Listen. If the TCP
// socket cannot be made, the earlier settings stay in place.
int CSslSocket::Create(const char* subject_name, int machine_store, uint32_t enabled_protocols) {
  Trace("Y1");
  if (uint32_t err = m_socket.Create()) {
    SetLastError(err);
    return 0;
  }
  Trace("Y11");
  Trace("Y21");
  m_bServerMode = false;
  m_sSubjectName = subject_name ? subject_name : "";
  m_bMachineStore = machine_store;
  m_dwProtocols = enabled_protocols;
  return 1;
}

int CSslSocket::Connect(const sockaddr_in* address, int address_length, const char* server_name) {
  Trace("X1");
  if (!address || address_length < static_cast<int>(sizeof(sockaddr_in))) {
    SetLastError(WSAEFAULT);
    return 0;
  }
  if (uint32_t err = m_socket.Connect(*address, kConnectTimeoutMs)) {
    SetLastError(err);
    return 0;
  }
  Trace("X2");
  Trace("X3");
  Trace("X4");
  // Set only after the certificate checks, so a finished handshake with a rejected certificate
  // still leaves Send and Receive returning 0.
  m_bSecure = ClientConnect(server_name) == 1;
  Trace("X5");
  return m_bSecure ? 1 : 0;
}

int CSslSocket::ClientConnect(const char* server_name) {
  Trace("V0");
  Trace("V1");
  if (CreateClientCredentials() != 0) return 0;
  Trace("V2");
  if (PerformClientHandshake(server_name) != 0) return 0;
  Trace("V3");
  Trace("V4");
  // The two steps before this record their own last error; the verification only returns its code,
  // so it is recorded here.
  if (uint32_t err = VerifyServerCertificate(server_name)) {
    SetLastError(err);
    return 0;
  }
  Trace("V5");
  Trace("V6");
  return 1;
}

uint32_t CSslSocket::CreateClientCredentials() {
  m_ownCertificate.reset();  // credentials of an earlier connection
  // A client may go without a certificate, so an empty name is success with m_ownCertificate left
  // null. CreateServerCredentials treats the same case as an error.
  return m_sSubjectName.empty() ? 0 : LoadOwnCertificate();
}

uint32_t CSslSocket::CreateServerCredentials() {
  m_ownCertificate.reset();
  if (m_sSubjectName.empty()) {
    SetLastError(SEC_E_NO_CREDENTIALS);
    return SEC_E_NO_CREDENTIALS;
  }
  return LoadOwnCertificate();
}

// The certificate named to Create, with its key, from the store. 0 or SEC_E_NO_CREDENTIALS (the
// reason is traced).
uint32_t CSslSocket::LoadOwnCertificate() {
  // The directory is asked for only while m_store is empty, so later lookups by this object keep
  // using the first path.
  if (m_store.empty()) m_store = CertificateStoreDirectory();
  const StoreLookup found = FindCertificateBySubject(m_store, m_sSubjectName, &m_ownCertificate);
  if (found == StoreLookup::kFound) return 0;
  if (IsTraceOn(kTraceSnpp)) {
    TraceEvent(kTraceSnpp, "Certificate " + m_sSubjectName + ": " + StoreLookupText(found) + " in " +
                               m_store.string());
  }
  SetLastError(SEC_E_NO_CREDENTIALS);
  return SEC_E_NO_CREDENTIALS;
}

TlsOptions CSslSocket::ProtocolOptions() const {
  TlsOptions options;
  options.handshake_timeout_ms = kHandshakeTimeoutMs;
  options.identity = m_ownCertificate;
  options.require_client_certificate = m_bClientCertificateRequired;
  // The result is one range, not a set: bits 0x80 and 0x2000 give minimum 0x0301 and maximum
  // 0x0304, with the versions between them inside it. With no bit set, both limits keep their
  // defaults.
  for (const ProtocolBit& p : kProtocolBits) {
    if (!(m_dwProtocols & p.bit)) continue;
    if (!options.min_version) options.min_version = p.version;
    options.max_version = p.version;
  }
  return options;
}

uint32_t CSslSocket::PerformClientHandshake(const char* server_name) {
  Trace("CH1");
  Trace("CH2");
  uint32_t status = m_tls.Handshake(m_socket.fd(), server_name ? server_name : "", ProtocolOptions());
  if (IsTraceOn(kTraceSnpp)) TraceEvent(kTraceSnpp, "CHL10 " + qvnx::base::HexLower(status));
  if (status != 0) {
    SetLastError(status);
    return status;
  }
  Trace("CH6");
  return 0;
}

// The order of the checks decides which code the caller sees when several would fail: an expired
// certificate reports SEC_E_CERT_EXPIRED even if its chain or host name is wrong too.
uint32_t CSslSocket::VerifyServerCertificate(const char* server_name) {
  Trace("CVC1");
  if (!m_tls.HasPeerCertificate()) return SEC_E_WRONG_PRINCIPAL;
  Trace("CVC2");
  time_t not_after = 0;
  // Every answer other than kValid is reported as SEC_E_CERT_EXPIRED.
  if (m_tls.CheckLeafValidity(time(nullptr), &not_after) != LeafValidity::kValid) {
    Trace("Expired");
    if (IsTraceOn(kTraceSnpp)) TraceEvent(kTraceSnpp, LocalTimeText(not_after));
    return SEC_E_CERT_EXPIRED;
  }
  if (!server_name || !*server_name) return SEC_E_WRONG_PRINCIPAL;
  Trace("CVC3");
  int library_code = 0;
  const ChainStatus chain = m_tls.VerifyChain(&library_code);
  Trace("CVC4");
  uint32_t policy = TrustErrorCode(chain);
  // The host name is compared only when the chain is good, so a chain error is never replaced by
  // CERT_E_CN_NO_MATCH.
  if (policy == 0 && !m_tls.MatchesHost(server_name)) policy = CERT_E_CN_NO_MATCH;
  Trace("CVC5");
  if (policy != 0) {
    if (IsTraceOn(kTraceSnpp)) {
      TraceEvent(kTraceSnpp, qvnx::base::Format("CVC5 %x (%d)", policy, library_code));
    }
    return policy;
  }
  Trace("CVC5a");
  if (m_tls.CheckRevocation() == RevocationStatus::kRevoked) return CRYPT_E_REVOKED;
  Trace("CVC6");
  return 0;
}

int CSslSocket::Bind(const sockaddr_in* address, int address_length) {
  if (!address || address_length < static_cast<int>(sizeof(sockaddr_in))) {
    SetLastError(WSAEFAULT);
    return 0;
  }
  if (uint32_t err = m_socket.Bind(*address)) {
    SetLastError(err);
    return 0;
  }
  return 1;
}

int CSslSocket::GetSockName(sockaddr_in* address, int* address_length) const {
  // This const method leaves the last error untouched; the caller learns of a failure from the 0
  // alone.
  if (!address || !address_length || *address_length < static_cast<int>(sizeof(sockaddr_in))) return 0;
  if (m_socket.LocalAddress(address) != 0) return 0;
  *address_length = sizeof(sockaddr_in);
  return 1;
}

int CSslSocket::Listen(int backlog, int client_certificate_required) {
  m_bServerMode = true;
  m_bClientCertificateRequired = client_certificate_required != 0;
  // The certificate is loaded before the socket listens, so no client can connect to a server that
  // has none to present.
  if (CreateServerCredentials() != 0) return 0;
  if (uint32_t err = m_socket.Listen(backlog)) {
    SetLastError(err);
    return 0;
  }
  return 1;
}

int CSslSocket::Accept(CSslSocket* new_socket, sockaddr_in* address, int* address_length) {
  if (!new_socket || new_socket == this || !m_bServerMode ||
      (address_length && *address_length < static_cast<int>(sizeof(sockaddr_in)))) {
    SetLastError(WSAEINVAL);
    return 0;
  }
  sockaddr_in peer{};
  if (uint32_t err = m_socket.Accept(new_socket->m_socket, &peer, kAcceptTimeoutMs)) {
    SetLastError(err);
    return 0;
  }
  if (address) *address = peer;
  if (address_length) *address_length = sizeof(sockaddr_in);
  new_socket->CopyServerSettings(*this);
  // The handshake runs on the new object's session and socket but with the listener's options,
  // including its certificate and its demand for a client certificate.
  const uint32_t status = new_socket->m_tls.ServerHandshake(new_socket->m_socket.fd(), ProtocolOptions());
  if (IsTraceOn(kTraceSnpp)) TraceEvent(kTraceSnpp, "Accept " + qvnx::base::HexLower(status));
  new_socket->m_bSecure = status == 0;
  if (status != 0) {
    new_socket->SetLastError(status);
    SetLastError(status);
    return 0;
  }
  return 1;
}

void CSslSocket::CopyServerSettings(const CSslSocket& listener) {
  m_bServerMode = true;
  m_sSubjectName = listener.m_sSubjectName;
  m_bMachineStore = listener.m_bMachineStore;
  m_dwProtocols = listener.m_dwProtocols;
  m_ownCertificate = listener.m_ownCertificate;
  m_store = listener.m_store;
  m_bClientCertificateRequired = listener.m_bClientCertificateRequired;
  // Undelivered bytes of an earlier connection must not be handed out as data of the new one.
  m_sLeftover.clear();
}

int CSslSocket::Send(const char* data, int length, int) {
  if (!m_bSecure || length <= 0) return 0;
  uint32_t err = 0;
  // Any result that is not negative counts as the whole length sent. SnppConnection::Send compares
  // the return value with the length it passed.
  if (m_tls.Write(data, static_cast<size_t>(length), kTransferTimeoutMs, &err) < 0) {
    SetLastError(err);
    return -1;
  }
  return length;
}

int CSslSocket::Receive(char* buffer, int size, int) {
  Trace("P1");
  if (!m_bSecure) {
    Trace("P0");
    Trace("P00");
    return 0;
  }
  Trace("P2");
  if (size <= 0) return 0;
  const size_t want = static_cast<size_t>(size);
  // The session is read only when nothing is left over, so bytes are delivered in the order they
  // came and a call served from m_sLeftover does not wait.
  if (m_sLeftover.empty()) {
    Trace("P4");
    Trace("P5");
    Trace("P6");
    std::string plain;
    // Bytes the TLS layer already holds may not show on the socket, so waiting there first could
    // run into the time-out with data at hand.
    uint32_t err = m_tls.HasBufferedData() ? 0 : m_tls.WaitReadable(kTransferTimeoutMs);
    char chunk[16384];
    // The last read may go past the request: if 1024 bytes are wanted and one read yields 3000,
    // the loop ends, 1024 are delivered and 1976 stay in m_sLeftover.
    while (err == 0 && plain.size() < want) {
      size_t count = 0;
      ReadStatus status = m_tls.ReadAvailable(chunk, sizeof(chunk), &count, &err);
      if (status == ReadStatus::kData) {
        plain.append(chunk, count);
        continue;
      }
      if (status == ReadStatus::kWouldBlock) {
        // Half a record held: wait for its rest. Otherwise what arrived is all there is (possibly a
        // record without application data).
        if (plain.empty() && m_tls.HasBufferedData()) {
          // A time-out or socket error here sets err, which ends the loop through its condition.
          err = m_tls.WaitReadable(kTransferTimeoutMs);
          continue;
        }
        break;
      }
      if (status == ReadStatus::kClosedNotify) err = SEC_I_CONTEXT_EXPIRED;
      break;  // end of stream: nothing more will come
    }
    if (err != 0) SetLastError(err);
    Trace("P7");
    // Done even when err is set, so bytes decrypted before a close or an error still reach the
    // caller.
    m_sLeftover.swap(plain);
  } else {
    Trace("P3");
  }
  const size_t n = std::min(want, m_sLeftover.size());
  std::copy_n(m_sLeftover.data(), n, buffer);
  m_sLeftover.erase(0, n);
  Trace("P8");
  Trace("P00");
  return static_cast<int>(n);
}

int CSslSocket::IOCtl(unsigned long command, uint32_t* argument) {
  if (command != FIONREAD || !argument) {
    SetLastError(WSAEINVAL);
    return -1;
  }
  uint32_t waiting = 0;
  // Bytes on the socket are still encrypted, so the sum shows whether something waits rather than
  // how much Receive will deliver. SnppConnection takes a zero after a readable socket as the end
  // of the connection.
  if (uint32_t err = m_socket.PendingBytes(&waiting)) {
    SetLastError(err);
    return -1;
  }
  *argument = waiting + static_cast<uint32_t>(m_tls.BufferedPlaintext() + m_sLeftover.size());
  return 0;
}

uint32_t CSslSocket::WaitReadable(uint32_t timeout_ms) const {
  // Once the last record is decrypted the socket may stay silent, so held plaintext has to be
  // reported before waiting on it.
  if (!m_sLeftover.empty() || m_tls.BufferedPlaintext() > 0) return 0;
  return m_socket.WaitReadable(timeout_ms);
}

void CSslSocket::Close() {
  // Needs the socket still open to send the notification, so it comes before m_socket.Close(). The
  // settings and the last error survive Close.
  m_tls.Shutdown(1000);  // close notification when a session is up; drops any session state
  m_bSecure = false;
  m_sLeftover.clear();
  m_socket.Close();
}
