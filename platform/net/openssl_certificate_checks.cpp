// The certificate checks of the TLS client, each on its own so that the caller decides their order.

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>
#include <string>

#include "platform/net/net_errors.h"
#include "platform/net/openssl_session.h"
#include "platform/net/tcp_socket.h"
#include "platform/net/tls_client.h"

namespace qvnx::net {

namespace {

struct X509Deleter {
  void operator()(X509* x) const { X509_free(x); }
};
struct StoreCtxDeleter {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, StoreCtxDeleter>;

// Null before a session exists, after a reset, and when the peer sent no certificate.
// SSL_get1_peer_certificate adds a reference, which the returned pointer drops.
X509Ptr PeerLeaf(const TlsClient::Impl& impl) {
  if (!impl.ssl) return nullptr;
  return X509Ptr(SSL_get1_peer_certificate(impl.ssl));
}

// Gives 0 for a missing or unparsable time. timegm is used because certificate times are in UTC;
// mktime would shift them by the local zone.
time_t AsnTimeToTime(const ASN1_TIME* t) {
  struct tm tm {};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return 0;
  return timegm(&tm);
}

// A verification context over the peer's chain, with the session's trust store.
StoreCtxPtr NewVerifyContext(const TlsClient::Impl& impl, X509* leaf) {
  StoreCtxPtr ctx(X509_STORE_CTX_new());
  if (!ctx) return nullptr;
  // This stack is borrowed from the session and must not be freed. The context also only points at
  // the leaf, so callers declare the leaf first and the context is destroyed before it.
  STACK_OF(X509)* untrusted = SSL_get_peer_cert_chain(impl.ssl);
  if (X509_STORE_CTX_init(ctx.get(), SSL_CTX_get_cert_store(impl.ctx), leaf, untrusted) != 1) return nullptr;
  // Makes verification fail with X509_V_ERR_INVALID_PURPOSE for a certificate not meant for TLS
  // servers; VerifyChain reports that as kWrongUsage.
  X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SSL_SERVER);
  return ctx;
}

// Revocation walk: records what the CRL check saw and lets verification go on, so that only a
// certificate reported revoked counts (a missing or unusable CRL leaves the status unknown).
struct RevocationWalk {
  bool revoked = false;
  bool undetermined = false;
};

// The library calls this for passed steps as well as faults. Returning 1 each time overrides a
// fault and keeps the walk going, so the flags are the only result that counts.
int RevocationCallback(int ok, X509_STORE_CTX* ctx) {
  auto* walk = static_cast<RevocationWalk*>(X509_STORE_CTX_get_app_data(ctx));
  switch (X509_STORE_CTX_get_error(ctx)) {
    case X509_V_OK:
      break;
    case X509_V_ERR_CERT_REVOKED:
      walk->revoked = true;
      break;
    case X509_V_ERR_UNABLE_TO_GET_CRL:
    case X509_V_ERR_UNABLE_TO_GET_CRL_ISSUER:
    case X509_V_ERR_CRL_HAS_EXPIRED:
    case X509_V_ERR_CRL_NOT_YET_VALID:
    case X509_V_ERR_CRL_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CRL_SIGNATURE:
    case X509_V_ERR_ERROR_IN_CRL_LAST_UPDATE_FIELD:
    case X509_V_ERR_ERROR_IN_CRL_NEXT_UPDATE_FIELD:
    case X509_V_ERR_KEYUSAGE_NO_CRL_SIGN:
    case X509_V_ERR_DIFFERENT_CRL_SCOPE:
    case X509_V_ERR_UNHANDLED_CRITICAL_CRL_EXTENSION:
      walk->undetermined = true;
      break;
    default:
      break;  // chain faults are the chain check's business
  }
  (void)ok;
  return 1;
}

}  // namespace

bool TlsClient::HasPeerCertificate() const { return PeerLeaf(*impl_) != nullptr; }

LeafValidity TlsClient::CheckLeafValidity(time_t now, time_t* not_after) const {
  X509Ptr leaf = PeerLeaf(*impl_);
  // Set before the leaf is looked at, so the caller gets a defined value on every path; 0 means
  // that no end time is known.
  if (not_after) *not_after = 0;
  if (!leaf) return LeafValidity::kExpired;
  if (not_after) *not_after = AsnTimeToTime(X509_get0_notAfter(leaf.get()));
  // X509_cmp_time: -1 when the certificate's time lies before `now`, 1 after, 0 on a malformed time.
  int before = X509_cmp_time(X509_get0_notBefore(leaf.get()), &now);
  // X509_cmp_time also returns -1 for equal times, and 0 is rejected at both limits. With `now` at
  // 1000, a notBefore of 1000 gives -1 and passes, while a notAfter of 1000 gives -1 and counts as
  // expired.
  if (before >= 0) return LeafValidity::kNotYetValid;
  int after = X509_cmp_time(X509_get0_notAfter(leaf.get()), &now);
  if (after <= 0) return LeafValidity::kExpired;
  return LeafValidity::kValid;
}

ChainStatus TlsClient::VerifyChain(int* library_code) const {
  // Preset for the early returns below, where the library never gets to give a verdict of its own.
  if (library_code) *library_code = X509_V_ERR_UNSPECIFIED;
  X509Ptr leaf = PeerLeaf(*impl_);
  if (!leaf) return ChainStatus::kOther;
  StoreCtxPtr ctx = NewVerifyContext(*impl_, leaf.get());
  if (!ctx) return ChainStatus::kOther;
  int ok = X509_verify_cert(ctx.get());
  // Only a return of 1 means verified; 0 and negative results both take their reason from the
  // context.
  int code = ok == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx.get());
  ERR_clear_error();
  if (library_code) *library_code = code;
  return ChainStatusFromLibraryCode(code);
}

bool TlsClient::MatchesHost(std::string_view server_name) const {
  X509Ptr leaf = PeerLeaf(*impl_);
  if (!leaf || server_name.empty()) return false;
  const std::string name(server_name);
  // Addresses are compared with the certificate's IP entries and names with its DNS names, so the
  // kind of literal decides which check can match at all. Both functions return 1 for a match, 0
  // for none and a negative value on error, hence the test for exactly 1.
  int r = IsAddressLiteral(name) ? X509_check_ip_asc(leaf.get(), name.c_str(), 0)
                                 : X509_check_host(leaf.get(), name.data(), name.size(), 0, nullptr);
  ERR_clear_error();
  return r == 1;
}

RevocationStatus TlsClient::CheckRevocation() const {
  X509Ptr leaf = PeerLeaf(*impl_);
  if (!leaf) return RevocationStatus::kUnknown;
  StoreCtxPtr ctx = NewVerifyContext(*impl_, leaf.get());
  if (!ctx) return RevocationStatus::kUnknown;
  RevocationWalk walk;
  // The walk and the callback must be in place before X509_verify_cert runs. The walk lives on
  // this stack frame, which is enough because verification ends within this method.
  X509_STORE_CTX_set_app_data(ctx.get(), &walk);
  X509_STORE_CTX_set_verify_cb(ctx.get(), RevocationCallback);
  // This flag alone checks the leaf against its issuer's CRL; intermediate certificates are not
  // checked for revocation.
  X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_param(ctx.get()), X509_V_FLAG_CRL_CHECK);
  X509_verify_cert(ctx.get());
  ERR_clear_error();
  // A reported revocation outranks an undetermined status. kGood means only that neither flag was
  // set and says nothing about trust in the chain, which VerifyChain judges.
  if (walk.revoked) return RevocationStatus::kRevoked;
  return walk.undetermined ? RevocationStatus::kUnknown : RevocationStatus::kGood;
}

// Groups the library's verify codes into the coarser statuses; ServerHandshake uses it for client
// certificates too. A certificate that is not yet valid lands in kExpired, so TrustErrorCode turns
// it into CERT_E_EXPIRED.
ChainStatus ChainStatusFromLibraryCode(long code) {
  switch (code) {
    case X509_V_OK:
      return ChainStatus::kTrusted;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
      return ChainStatus::kUnknownIssuer;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED:
      return ChainStatus::kUntrustedRoot;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
      return ChainStatus::kExpired;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
      return ChainStatus::kBadSignature;
    case X509_V_ERR_INVALID_PURPOSE:
      return ChainStatus::kWrongUsage;
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
      return ChainStatus::kInvalidCa;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return ChainStatus::kNameMismatch;
    default:
      return ChainStatus::kOther;
  }
}

// Nonzero for every status but kTrusted, so a caller can return the result directly as an error.
// kOther leaves the switch and gets the general TRUST_E_FAIL.
uint32_t TrustErrorCode(ChainStatus status) {
  switch (status) {
    case ChainStatus::kTrusted:
      return 0;
    case ChainStatus::kUnknownIssuer:
      return CERT_E_CHAINING;
    case ChainStatus::kUntrustedRoot:
      return CERT_E_UNTRUSTEDROOT;
    case ChainStatus::kExpired:
      return CERT_E_EXPIRED;
    case ChainStatus::kBadSignature:
      return TRUST_E_CERT_SIGNATURE;
    case ChainStatus::kWrongUsage:
      return CERT_E_WRONG_USAGE;
    case ChainStatus::kInvalidCa:
      return TRUST_E_BASIC_CONSTRAINTS;
    case ChainStatus::kNameMismatch:
      return CERT_E_CN_NO_MATCH;
    case ChainStatus::kOther:
      break;
  }
  return TRUST_E_FAIL;
}

}  // namespace qvnx::net
