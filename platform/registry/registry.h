#pragma once
// The registry: a tree of keys with typed values, kept under $QVNX_ROOT/registry and shared by every
// program of the system (the service, the snap-ins, the setup library, the tools).
//
// Key paths keep their Windows form ("SYSTEM\CurrentControlSet\Services\QuorvaneSV\Parameters"); key and
// value names compare without regard to ASCII case and keep the case they were created with. Texts are
// Windows-1252 strings, as everywhere in the programs.
//
// Results are Win32 error codes (platform/base/win32_error.h): ERROR_SUCCESS, ERROR_FILE_NOT_FOUND for a
// missing key or value, ERROR_INVALID_DATA for a value of another type than asked for, ERROR_KEY_DELETED
// when an open key was deleted meanwhile, ERROR_ACCESS_DENIED / ERROR_CANTWRITE when the store cannot be
// read or written, ERROR_INVALID_PARAMETER for a bad path or name.
//
// Thread- and process-safety: every operation is one transaction on the store, serialised between
// threads and processes by a file lock; a write replaces the store file atomically, so a reader never
// sees a half-written store and two writers never lose each other's changes. A RegKey object itself is
// a value (hive + path) and may be copied; it holds nothing open.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvnx::registry {

enum class Hive { kLocalMachine, kClassesRoot };

enum ValueType : uint32_t {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_MULTI_SZ = 7,
};

// A value as stored: REG_SZ / REG_EXPAND_SZ hold the text (no terminator); REG_DWORD four bytes,
// little-endian; REG_MULTI_SZ each string followed by "\0" and one more "\0" at the end; REG_BINARY the
// bytes.
struct RegValue {
  uint32_t type = REG_NONE;
  std::string data;
};

class RegKey {
 public:
  RegKey() = default;

  // Opens an existing key (ERROR_FILE_NOT_FOUND when missing).
  [[nodiscard]] uint32_t Open(Hive hive, std::string_view path);
  // Opens the key, creating it and any missing parents. `created` (optional) tells whether it was new.
  [[nodiscard]] uint32_t Create(Hive hive, std::string_view path, bool* created = nullptr);
  // Opens or creates `name` (which may hold "\") below this key.
  [[nodiscard]] uint32_t OpenSubKey(std::string_view name, RegKey& out) const;
  [[nodiscard]] uint32_t CreateSubKey(std::string_view name, RegKey& out, bool* created = nullptr) const;

  bool IsOpen() const { return open_; }
  void Close() { open_ = false; }
  Hive hive() const { return hive_; }
  const std::string& path() const { return path_; }

  [[nodiscard]] uint32_t QueryValue(std::string_view name, RegValue& out) const;
  // REG_SZ or REG_EXPAND_SZ, returned as stored (not expanded).
  [[nodiscard]] uint32_t QueryString(std::string_view name, std::string& out) const;
  [[nodiscard]] uint32_t QueryDword(std::string_view name, uint32_t& out) const;
  [[nodiscard]] uint32_t QueryMultiString(std::string_view name, std::vector<std::string>& out) const;
  [[nodiscard]] uint32_t QueryBinary(std::string_view name, std::string& out) const;

  [[nodiscard]] uint32_t SetValue(std::string_view name, const RegValue& value);
  [[nodiscard]] uint32_t SetString(std::string_view name, std::string_view text, uint32_t type = REG_SZ);
  [[nodiscard]] uint32_t SetDword(std::string_view name, uint32_t value);
  [[nodiscard]] uint32_t SetMultiString(std::string_view name, const std::vector<std::string>& values);
  [[nodiscard]] uint32_t SetBinary(std::string_view name, std::string_view bytes);
  [[nodiscard]] uint32_t DeleteValue(std::string_view name);

  // Names of the direct subkeys / values, in the order they were created.
  [[nodiscard]] uint32_t EnumSubKeys(std::vector<std::string>& out) const;
  [[nodiscard]] uint32_t EnumValues(std::vector<std::pair<std::string, RegValue>>& out) const;

 private:
  Hive hive_ = Hive::kLocalMachine;
  std::string path_;
  bool open_ = false;
};

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some, as Windows does).
[[nodiscard]] uint32_t DeleteKey(Hive hive, std::string_view path);
// Deletes a key and everything below it. A missing key gives ERROR_FILE_NOT_FOUND.
[[nodiscard]] uint32_t DeleteTree(Hive hive, std::string_view path);

// Splits "HKLM\path", "HKEY_LOCAL_MACHINE\path", "HKCR\path" or "HKEY_CLASSES_ROOT\path" (any case).
bool ParseKeyPath(std::string_view full, Hive& hive, std::string& path);

// Helpers for values kept as REG_DWORD / REG_MULTI_SZ data.
RegValue DwordValue(uint32_t v);
RegValue MultiStringValue(const std::vector<std::string>& values);
std::vector<std::string> SplitMultiString(std::string_view data);

}  // namespace qvnx::registry
