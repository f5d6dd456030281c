#pragma once
// The in-memory form of one hive: a tree of keys, each with its values and subkeys in creation order.
// Names compare without regard to ASCII case and keep the case they were created with. Internal to the
// registry layer; file_registry.cpp loads and saves it (store_format.cpp) under the hive's file lock.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry/registry.h"

namespace qvnx::registry::detail {

// Longest key name and value name the store accepts (as Windows does).
inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxValueNameLength = 16383;
// Deepest key below a hive's root (as Windows allows). Keys are never created deeper, and a hive file
// with deeper keys reads as damaged: the loader and writer recurse once per level.
inline constexpr size_t kMaxKeyDepth = 512;

// `values` and `subkeys` are read directly; they change only through the members, which keep an index
// of each list by name, so that finding a name (and loading a key with tens of thousands of subkeys)
// does not walk the list.
struct KeyNode {
  std::string name;
  std::vector<std::pair<std::string, RegValue>> values;
  std::vector<std::unique_ptr<KeyNode>> subkeys;

  KeyNode* FindSubKey(std::string_view key_name) const;
  // Appends a new subkey (or answers the one of that name).
  KeyNode& AddSubKey(std::string_view key_name);
  // Appends `child` (its name set) unless a subkey of that name exists; false then.
  [[nodiscard]] bool AdoptSubKey(std::unique_ptr<KeyNode> child);
  bool RemoveSubKey(std::string_view key_name);

  const RegValue* FindValue(std::string_view value_name) const;
  // Replaces the data of an existing value in place (its name keeps its case and position) or appends.
  void SetValue(std::string_view value_name, const RegValue& value);
  bool RemoveValue(std::string_view value_name);

 private:
  // Positions in `subkeys` and `values`, by name in lower case.
  std::unordered_map<std::string, size_t> subkey_at_, value_at_;
};

// Whether a new key may take `name`: no control characters (a name that holds a TAB, a line end or an
// escape would break the one-line-per-key listings people and scripts read).
bool IsCreatableKeyName(std::string_view name);

// Splits "A\B\C" into its names. An empty path is the hive's root (no names); one trailing "\" is
// allowed. Returns false for a leading "\", an empty name in the middle, a name longer than 255 or more
// than kMaxKeyDepth names.
bool SplitKeyPath(std::string_view path, std::vector<std::string>& names);

// Follows `names` from `root`; nullptr when a key on the way is missing.
KeyNode* FindKey(const KeyNode& root, const std::vector<std::string>& names);

// The path of `names` as stored (each name in the case it was created with); `names` must exist.
std::string StoredPath(const KeyNode& root, const std::vector<std::string>& names);

}  // namespace qvnx::registry::detail
