#pragma once
// Result codes of the network layers. Sockets report Winsock-style codes (the callers compare them
// with 10060 and 10061 and print them in event texts); TLS and certificate checks report the SSPI and
// certificate-trust codes the callers expect. 0 means success everywhere.

#include <cstdint>

namespace qvnx::net {

// Socket errors (Winsock numbering).
constexpr uint32_t WSAEINTR = 10004;
constexpr uint32_t WSAEBADF = 10009;
constexpr uint32_t WSAEACCES = 10013;
constexpr uint32_t WSAEFAULT = 10014;
constexpr uint32_t WSAEINVAL = 10022;
constexpr uint32_t WSAEMFILE = 10024;
constexpr uint32_t WSAEWOULDBLOCK = 10035;
constexpr uint32_t WSAEINPROGRESS = 10036;
constexpr uint32_t WSAEALREADY = 10037;
constexpr uint32_t WSAENOTSOCK = 10038;
constexpr uint32_t WSAEMSGSIZE = 10040;
constexpr uint32_t WSAEPROTONOSUPPORT = 10043;
constexpr uint32_t WSAEAFNOSUPPORT = 10047;
constexpr uint32_t WSAEADDRINUSE = 10048;
constexpr uint32_t WSAEADDRNOTAVAIL = 10049;
constexpr uint32_t WSAENETDOWN = 10050;
constexpr uint32_t WSAENETUNREACH = 10051;
constexpr uint32_t WSAENETRESET = 10052;
constexpr uint32_t WSAECONNABORTED = 10053;
constexpr uint32_t WSAECONNRESET = 10054;
constexpr uint32_t WSAENOBUFS = 10055;
constexpr uint32_t WSAEISCONN = 10056;
constexpr uint32_t WSAENOTCONN = 10057;
constexpr uint32_t WSAESHUTDOWN = 10058;
constexpr uint32_t WSAETIMEDOUT = 10060;
constexpr uint32_t WSAECONNREFUSED = 10061;
constexpr uint32_t WSAEHOSTDOWN = 10064;
constexpr uint32_t WSAEHOSTUNREACH = 10065;
constexpr uint32_t WSAHOST_NOT_FOUND = 11001;
constexpr uint32_t WSATRY_AGAIN = 11002;
constexpr uint32_t WSANO_DATA = 11004;

// The connection was closed by the peer during a TLS handshake.
constexpr uint32_t kErrorClosedInHandshake = 240;

// SSPI status codes.
constexpr uint32_t SEC_E_OK = 0;
constexpr uint32_t SEC_E_INSUFFICIENT_MEMORY = 0x80090300;
constexpr uint32_t SEC_E_INTERNAL_ERROR = 0x80090304;
constexpr uint32_t SEC_E_NO_CREDENTIALS = 0x8009030E;
constexpr uint32_t SEC_E_INCOMPLETE_MESSAGE = 0x80090318;
constexpr uint32_t SEC_E_INCOMPLETE_CREDENTIALS = 0x8009031F;
constexpr uint32_t SEC_E_WRONG_PRINCIPAL = 0x80090322;
constexpr uint32_t SEC_E_ILLEGAL_MESSAGE = 0x80090326;
constexpr uint32_t SEC_E_CERT_EXPIRED = 0x80090328;
constexpr uint32_t SEC_E_ALGORITHM_MISMATCH = 0x80090331;
constexpr uint32_t SEC_I_CONTINUE_NEEDED = 0x00090312;
constexpr uint32_t SEC_I_CONTEXT_EXPIRED = 0x00090317;
constexpr uint32_t SEC_I_INCOMPLETE_CREDENTIALS = 0x00090320;

// Certificate trust codes (chain policy and revocation results).
constexpr uint32_t CERT_E_EXPIRED = 0x800B0101;
constexpr uint32_t CERT_E_UNTRUSTEDROOT = 0x800B0109;
constexpr uint32_t CERT_E_CHAINING = 0x800B010A;
constexpr uint32_t TRUST_E_FAIL = 0x800B010B;
constexpr uint32_t CERT_E_CN_NO_MATCH = 0x800B010F;
constexpr uint32_t CERT_E_WRONG_USAGE = 0x800B0110;
constexpr uint32_t TRUST_E_CERT_SIGNATURE = 0x80096004;
constexpr uint32_t TRUST_E_BASIC_CONSTRAINTS = 0x80096019;
constexpr uint32_t CRYPT_E_REVOKED = 0x80092010;

// The Winsock code for an errno value of a socket call (WSAEINVAL for values without a counterpart).
uint32_t WsaErrorFromErrno(int err);

}  // namespace qvnx::net
