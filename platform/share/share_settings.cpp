/*
 * Reads the share layer's two settings from the local machine hive through one helper, which
 * reports any failure as false.
 */
#include "platform/share/share_settings.h"

#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/share/shares.h"

namespace qvnx::share {

namespace {

bool ReadString(std::string_view key_path, std::string_view value, std::string& out) {
  registry::RegKey key;
  if (key.Open(registry::Hive::kLocalMachine, key_path) != ERROR_SUCCESS) return false;
  // An empty value counts as not set, so callers go on to their default.
  return key.QueryString(value, out) == ERROR_SUCCESS && !out.empty();
}

}  // namespace

bool ReadMountSetting(std::string_view server, std::string& directory) {
  return ReadString(kMountsKey, server, directory);
}

bool ReadLocalServerSetting(std::string& name) { return ReadString(kSharesKey, kLocalServerValue, name); }

}  // namespace qvnx::share
