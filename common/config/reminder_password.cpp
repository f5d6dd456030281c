/*
 * Encrypts the reminder password with AES-256-GCM under a key file kept below the root directory,
 * and decrypts it again. Protecting loads the key, or creates it when there is none, seals the
 * text and stores it as a marker followed by base64. Unprotecting goes the other way but never
 * creates a key. The key file is the state that all these calls share: values sealed under it can
 * be read only while that same key is in place.
 */
#include "common/config/reminder_password.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "platform/base/base64.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/win32_error.h"

namespace config {

namespace {

constexpr size_t kKeySize = 32;
// Twelve bytes is the nonce length OpenSSL assumes for GCM, so neither direction has to set it on
// the context.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// Binds a value to its use, so a ciphertext made for another purpose under the same key is refused.
constexpr std::string_view kAssociatedData = "ConnectorConfig RemindersPassword";

const HRESULT kInvalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
// The one result that makes LoadOrCreateKey create a key, so no other failure may be mapped to it.
const HRESULT kNoKey = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// Key bytes that are wiped when they go out of scope.
struct Key {
  std::array<unsigned char, kKeySize> bytes{};
  // OPENSSL_cleanse is used because a plain memset before the end of an object's life may be
  // optimized away.
  ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// ELOOP is what open reports when O_NOFOLLOW meets a symbolic link, so a linked key file counts as
// access denied and not as missing.
[[nodiscard]] HRESULT FromErrno(int err) {
  if (err == ENOENT || err == ENOTDIR) return kNoKey;
  if (err == EACCES || err == EPERM || err == ELOOP) return E_ACCESSDENIED;
  return E_FAIL;
}

// Accepts only a regular file of exactly 32 bytes with no permission bits for group or others. The
// checks use the open descriptor, so they apply to the same file that is then read.
[[nodiscard]] HRESULT LoadKey(Key& key) {
  int fd = ::open(ReminderKeyPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno);
  struct stat st = {};
  HRESULT hr = S_OK;
  if (::fstat(fd, &st) != 0) hr = E_FAIL;
  else if (!S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(kKeySize)) hr = kInvalidData;
  else if ((st.st_mode & 077) != 0) hr = E_ACCESSDENIED;
  else if (!qvnx::base::ReadExactly(fd, key.bytes.data(), kKeySize)) hr = E_FAIL;
  ::close(fd);
  return hr;
}

// Writes a fresh key to a private temp file and links it into place; when another process linked its
// key first, that one stands.
[[nodiscard]] HRESULT CreateKey() {
  std::filesystem::path dir = qvnx::base::RootSubdirectory("keys", true);
  std::string tmpl = (dir / "reminders.key.XXXXXX").string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return E_ACCESSDENIED;
  Key key;
  // The view is made while the bytes are still zero, but it points into the key, so WriteAll sees
  // the random bytes that RAND_bytes has put there by then.
  const std::string_view bytes(reinterpret_cast<const char*>(key.bytes.data()), kKeySize);
  bool ok = RAND_bytes(key.bytes.data(), kKeySize) == 1 && ::fchmod(fd, 0600) == 0 &&
            qvnx::base::WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // The close stands on the left so that it runs even when an earlier step has failed.
  ok = ::close(fd) == 0 && ok;
  // Unlike rename, link never replaces an existing file. If another process was first, EEXIST
  // counts as success and its key stays.
  if (ok && ::link(tmpl.c_str(), ReminderKeyPath().c_str()) != 0 && errno != EEXIST) ok = false;
  ::unlink(tmpl.c_str());
  return ok ? S_OK : E_ACCESSDENIED;
}

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// sealed = nonce || ciphertext || tag
bool Encrypt(const Key& key, std::string_view plain, std::string& sealed) {
  // An 8-byte password gives 12 + 8 + 16 = 36 bytes, which become 48 characters of base64.
  sealed.assign(kNonceSize + plain.size() + kTagSize, '\0');
  unsigned char* nonce = Bytes(sealed);
  unsigned char* body = nonce + kNonceSize;
  unsigned char* tag = body + plain.size();
  const int size = static_cast<int>(plain.size());
  const int aad_size = static_cast<int>(kAssociatedData.size());
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int n = 0;
  // Each call draws a new nonce, because GCM loses its protection when one repeats under the same
  // key; the same password therefore gives a different text each time. The update with a null
  // output only feeds in the associated data.
  bool ok = ctx && RAND_bytes(nonce, kNonceSize) == 1 &&
            EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &n, Bytes(kAssociatedData), aad_size) == 1 &&
            EVP_EncryptUpdate(ctx.get(), body, &n, Bytes(plain), size) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), body + n, &n) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
  if (!ok) sealed.clear();
  return ok;
}

bool Decrypt(const Key& key, std::string_view sealed, std::string& plain) {
  // Anything under 28 bytes cannot hold a nonce and a tag, and without this test the size computed
  // below would wrap around.
  if (sealed.size() < kNonceSize + kTagSize) return false;
  const unsigned char* nonce = Bytes(sealed);
  const unsigned char* body = nonce + kNonceSize;
  const size_t size = sealed.size() - kNonceSize - kTagSize;
  std::array<unsigned char, kTagSize> tag{};
  std::copy(body + size, body + size + kTagSize, tag.begin());
  const int aad_size = static_cast<int>(kAssociatedData.size());
  plain.assign(size, '\0');
  unsigned char* out = Bytes(plain);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int n = 0;
  // The tag is checked only in the final call, after the text has been written out. That is why a
  // failure wipes the output before clearing it.
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &n, Bytes(kAssociatedData), aad_size) == 1 &&
            EVP_DecryptUpdate(ctx.get(), out, &n, body, static_cast<int>(size)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), out + n, &n) == 1;
  if (!ok) {
    OPENSSL_cleanse(plain.data(), plain.size());
    plain.clear();
  }
  return ok;
}

// Only a missing key is created. Any other failure is returned, since replacing an existing key
// would make the values sealed under it unreadable. The second load picks up whichever key ended
// up in place.
[[nodiscard]] HRESULT LoadOrCreateKey(Key& key) {
  HRESULT hr = LoadKey(key);
  if (hr != kNoKey) return hr;
  hr = CreateKey();
  return SUCCEEDED(hr) ? LoadKey(key) : hr;
}

}  // namespace

bool IsProtectedPassword(std::string_view stored) { return stored.starts_with(kProtectedPasswordMarker); }

std::filesystem::path ReminderKeyPath() { return qvnx::base::RootDirectory() / "keys" / "reminders.key"; }

HRESULT EnsureReminderKey() {
  Key key;
  return LoadOrCreateKey(key);
}

HRESULT ProtectReminderPassword(std::string_view plain, std::string& stored) {
  stored.clear();
  // An empty password is stored as an empty text and needs no key file.
  if (plain.empty()) return S_OK;
  Key key;
  HRESULT hr = LoadOrCreateKey(key);
  if (FAILED(hr)) return hr;
  std::string sealed;
  if (!Encrypt(key, plain, sealed)) return E_FAIL;
  stored = std::string(kProtectedPasswordMarker) + qvnx::base::Base64Encode(sealed);
  return S_OK;
}

HRESULT UnprotectReminderPassword(std::string_view stored, std::string& plain) {
  plain.clear();
  // Text without the marker is taken as a plain password and returned as it stands.
  if (!IsProtectedPassword(stored)) {
    plain.assign(stored);
    return S_OK;
  }
  std::string sealed;
  const std::string_view encoded = std::string_view(stored).substr(kProtectedPasswordMarker.size());
  if (encoded.empty() || !qvnx::base::Base64Decode(encoded, sealed)) return kInvalidData;
  Key key;
  // Loads without creating, because a new key could not open a value sealed under an earlier one.
  HRESULT hr = LoadKey(key);
  if (FAILED(hr)) return hr;
  return Decrypt(key, sealed, plain) ? S_OK : kInvalidData;
}

}  // namespace config
