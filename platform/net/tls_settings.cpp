/*
 * Keeps one X509_STORE for the process behind a mutex and attaches it to each SSL_CTX passed in,
 * rebuilding it when the extra file's path or modification time differs from those of the last
 * build.
 */
#include "platform/net/tls_settings.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <filesystem>
#include <mutex>

#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"

namespace qvnx::net {

std::string ReadExtraCaFile() {
  registry::RegKey key;
  std::string value;
  if (key.Open(registry::Hive::kLocalMachine, kNetworkKey) != ERROR_SUCCESS) return {};
  if (key.QueryString(kExtraCaFileValue, value) != ERROR_SUCCESS) return {};
  return value;
}

namespace {

struct SharedStore {
  std::mutex mu;
  X509_STORE* store = nullptr;
  std::string extra_file;
  std::filesystem::file_time_type extra_time{};
  bool extra_ok = true;
};

SharedStore& Shared() {
  static SharedStore* shared = new SharedStore();  // lives for the whole process
  return *shared;
}

std::filesystem::file_time_type ModificationTime(const std::string& file) {
  std::error_code ec;
  auto t = std::filesystem::last_write_time(file, ec);
  // An unreadable time equals that of no file, so a file that appears later counts as changed.
  return ec ? std::filesystem::file_time_type{} : t;
}

}  // namespace

bool AddTrustToContext(void* ssl_ctx) {
  const std::string extra = ReadExtraCaFile();
  const auto extra_time = extra.empty() ? std::filesystem::file_time_type{} : ModificationTime(extra);
  SharedStore& shared = Shared();
  std::lock_guard<std::mutex> lock(shared.mu);
  if (!shared.store || shared.extra_file != extra || shared.extra_time != extra_time) {
    X509_STORE* store = X509_STORE_new();
    if (!store) return false;
    X509_STORE_set_default_paths(store);
    shared.extra_ok = extra.empty() || X509_STORE_load_file(store, extra.c_str()) == 1;
    // Errors left in this thread's OpenSSL queue could be taken for those of a later TLS call.
    ERR_clear_error();
    // Drops only this reference; contexts already using the old store hold their own.
    if (shared.store) X509_STORE_free(shared.store);
    shared.store = store;
    shared.extra_file = extra;
    shared.extra_time = extra_time;
  }
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), shared.store);
  return shared.extra_ok;
}

}  // namespace qvnx::net
