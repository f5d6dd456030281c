/*
 * Looks up one of this machine's own certificates by common name in a directory of PEM files and
 * loads it with its private key and chain. The lookup takes the files in name order, reads the
 * leading certificate of each until a name matches, then loads the key file beside it and checks
 * that the two belong together. The first name match decides the outcome: a missing, refused or
 * invalid key ends the search, and later files with the same name are not tried.
 */
#include "platform/net/certificate_store.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/root.h"
#include "platform/base/win32_error.h"
#include "platform/net/openssl_session.h"
#include "platform/net/tls_settings.h"
#include "platform/registry/registry.h"

namespace qvnx::net {

namespace fs = std::filesystem;

// The OpenSSL free functions accept null, so an identity abandoned halfway through loading is
// released here as well. sk_X509_pop_free frees the chain's certificates along with the stack.
TlsIdentity::~TlsIdentity() {
  X509_free(certificate);
  EVP_PKEY_free(key);
  sk_X509_pop_free(chain, X509_free);
}

namespace {

constexpr off_t kMaxKeyFileSize = 64 * 1024;

struct BioDeleter {
  void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// Certificate files of the store in file-name order.
bool ListCertificateFiles(const fs::path& store, std::vector<fs::path>* files) {
  // The error-code form turns an absent or unreadable directory into a false return instead of an
  // exception. An empty directory still gives true, so the lookup then reports kNotFound and not
  // kNoStore.
  std::error_code ec;
  fs::directory_iterator it(store, ec);
  if (ec) return false;
  for (const fs::directory_entry& entry : it) {
    const std::string ext = entry.path().extension().string();
    if ((ext == ".pem" || ext == ".crt") && entry.is_regular_file(ec)) files->push_back(entry.path());
  }
  // Directory iteration has no defined order; sorting makes the choice between two matching
  // certificates repeatable.
  std::sort(files->begin(), files->end());
  return true;
}

// A subject can hold several common names, so each is compared until one matches. Passing the
// previous index resumes the search after it, and a negative index ends it.
bool HasCommonName(X509* cert, std::string_view common_name) {
  X509_NAME* subject = X509_get_subject_name(cert);
  for (int i = X509_NAME_get_index_by_NID(subject, NID_commonName, -1); i >= 0;
       i = X509_NAME_get_index_by_NID(subject, NID_commonName, i)) {
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, i)));
    // The comparison uses the converted length, so a zero byte inside the name cannot cut it
    // short. A failed conversion gives a negative length and counts as no match.
    const bool same = n >= 0 && std::string_view(reinterpret_cast<char*>(utf8), static_cast<size_t>(n)) == common_name;
    OPENSSL_free(utf8);
    if (same) return true;
  }
  return false;
}

// The certificate of `file` and the chain certificates after it, when the first one has the name.
std::unique_ptr<TlsIdentity> ReadMatchingCertificate(const fs::path& file, std::string_view common_name) {
  BioPtr bio(BIO_new_file(file.c_str(), "r"));
  if (!bio) return nullptr;
  X509* leaf = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
  if (!leaf) return nullptr;
  auto identity = std::make_unique<TlsIdentity>();
  // The identity owns the leaf from here on, so the early return on a wrong name frees it.
  identity->certificate = leaf;
  if (!HasCommonName(leaf, common_name)) return nullptr;
  identity->chain = sk_X509_new_null();
  while (X509* extra = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    // A successful push hands the certificate to the stack; otherwise it is still ours and must be
    // freed here.
    if (!identity->chain || !sk_X509_push(identity->chain, extra)) X509_free(extra);
  }
  return identity;
}

// Refuses to prompt for a pass phrase: store keys are not encrypted.
int NoPassphrase(char*, int, int, void*) { return -1; }

// Opens the key without following a link and checks what it is before reading it.
StoreLookup ReadKey(const fs::path& file, EVP_PKEY** key) {
  // O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOFOLLOW makes it fail on a link,
  // which is reported as kKeyRefused.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? StoreLookup::kKeyMissing : StoreLookup::kKeyRefused;
  struct stat st {};
  // The checks use the open descriptor, not the path, so the file examined is the file read. Mask
  // 077 covers every group and other bit: 0600 gives 0 and passes, 0640 gives 040 and is refused.
  const bool safe = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) == 0 &&
                    (st.st_uid == ::geteuid() || st.st_uid == 0) && st.st_size <= kMaxKeyFileSize;
  std::string text;
  if (safe) {
    text.resize(static_cast<size_t>(st.st_size));
    const ssize_t n = ::read(fd, text.data(), text.size());
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  ::close(fd);
  if (!safe) return StoreLookup::kKeyRefused;
  BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  *key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr;
  // The memory BIO reads straight from this buffer, so it can be wiped only after the key is
  // parsed.
  OPENSSL_cleanse(text.data(), text.size());
  return *key ? StoreLookup::kFound : StoreLookup::kKeyInvalid;
}

}  // namespace

fs::path CertificateStoreDirectory() {
  registry::RegKey key;
  std::string value;
  if (key.Open(registry::Hive::kLocalMachine, kNetworkKey) == ERROR_SUCCESS &&
      key.QueryString(kCertificateStoreValue, value) == ERROR_SUCCESS && !value.empty()) {
    return value;
  }
  return base::RootDirectory() / "certs" / "MY";
}

StoreLookup FindCertificateBySubject(const fs::path& store, std::string_view common_name,
                                     std::shared_ptr<const TlsIdentity>* out) {
  std::vector<fs::path> files;
  if (!ListCertificateFiles(store, &files)) return StoreLookup::kNoStore;
  for (const fs::path& file : files) {
    std::unique_ptr<TlsIdentity> identity = ReadMatchingCertificate(file, common_name);
    if (!identity) continue;
    fs::path key_file = file;
    key_file.replace_extension(".key");
    StoreLookup result = ReadKey(key_file, &identity->key);
    // A key that parses may still belong to another certificate; this compares it with the
    // certificate's public key.
    if (result == StoreLookup::kFound && X509_check_private_key(identity->certificate, identity->key) != 1) {
      result = StoreLookup::kKeyInvalid;
    }
    // Reading PEM to its end leaves an entry in the thread's error queue, which a later
    // SSL_get_error on this thread could mistake for its own failure.
    ERR_clear_error();
    if (result == StoreLookup::kFound) *out = std::move(identity);
    return result;
  }
  ERR_clear_error();
  return StoreLookup::kNotFound;
}

const char* StoreLookupText(StoreLookup result) {
  switch (result) {
    case StoreLookup::kFound:
      return "found";
    case StoreLookup::kNoStore:
      return "no store";
    case StoreLookup::kNotFound:
      return "not found";
    case StoreLookup::kKeyMissing:
      return "key missing";
    case StoreLookup::kKeyRefused:
      return "key refused";
    case StoreLookup::kKeyInvalid:
      return "key invalid";
  }
  return "?";
}

}  // namespace qvnx::net
