// RegKey and the key functions of registry.h, as transactions on the hive files (hive_file.h).

#include "platform/base/win32_error.h"
#include "platform/registry/hive_file.h"
#include "platform/registry/key_tree.h"
#include "platform/registry/registry.h"

namespace qvnx::registry {

namespace {

using detail::KeyNode;

// An empty side means the root or the key itself and adds no backslash: "A" and "B\C" give
// "A\B\C", while "" and "B" give "B".
std::string JoinPath(const std::string& base, const std::string& rest) {
  if (base.empty()) return rest;
  if (rest.empty()) return base;
  return base + "\\" + rest;
}

// Walks to `names`, creating missing keys; `made` tells whether any was new. ERROR_INVALID_PARAMETER
// (and nothing created) when a missing key's name may not be created.
uint32_t CreatePath(KeyNode& root, const std::vector<std::string>& names, bool& made) {
  const KeyNode* node = &root;
  size_t existing = 0;
  // Counts the leading names that exist: for A\B\C with only A present it stops at B with
  // `existing` at 1.
  for (; existing < names.size() && (node = node->FindSubKey(names[existing])) != nullptr; ++existing) {
  }
  // All missing names are checked before any key is added, so a bad last name leaves no half-built
  // path behind.
  for (size_t i = existing; i < names.size(); ++i) {
    if (!detail::IsCreatableKeyName(names[i])) return ERROR_INVALID_PARAMETER;
  }
  KeyNode* at = &root;
  // Starts again at the root because the search above held only const nodes. Names that exist go
  // through AddSubKey as well.
  for (const auto& name : names) at = &at->AddSubKey(name);
  made = existing < names.size();
  return ERROR_SUCCESS;
}

// Runs `fn` on an open key's node in a read transaction. ERROR_INVALID_HANDLE when the key is not
// open, ERROR_KEY_DELETED when it no longer exists.
uint32_t ReadKey(const RegKey& key, const std::function<uint32_t(const KeyNode&)>& fn) {
  // A RegKey holds only a hive and a path, never a node, so the path is looked up anew in each
  // transaction. A key deleted and created again since it was opened is therefore found again.
  std::vector<std::string> names;
  if (!key.IsOpen() || !detail::SplitKeyPath(key.path(), names)) return ERROR_INVALID_HANDLE;
  return detail::ReadHive(key.hive(), [&](const KeyNode& root) {
    const KeyNode* node = detail::FindKey(root, names);
    return node == nullptr ? ERROR_KEY_DELETED : fn(*node);
  });
}

// The same in a write transaction; `fn` sets `changed` when it modified the key.
uint32_t WriteKey(const RegKey& key, const std::function<uint32_t(KeyNode&, bool&)>& fn) {
  std::vector<std::string> names;
  if (!key.IsOpen() || !detail::SplitKeyPath(key.path(), names)) return ERROR_INVALID_HANDLE;
  return detail::WriteHive(key.hive(), [&](KeyNode& root, bool& changed) {
    KeyNode* node = detail::FindKey(root, names);
    return node == nullptr ? ERROR_KEY_DELETED : fn(*node, changed);
  });
}

// A value's data must fit its type where the type fixes a size.
bool ValidValue(std::string_view name, const RegValue& value) {
  // The limit counts bytes, and an empty name passes. Apart from REG_DWORD, data of any length is
  // accepted.
  if (name.size() > detail::kMaxValueNameLength) return false;
  return value.type != REG_DWORD || value.data.size() == 4;
}

}  // namespace

uint32_t RegKey::Open(Hive hive, std::string_view path) {
  // A key that was open before is closed even when this call fails.
  open_ = false;
  std::vector<std::string> names;
  if (!detail::SplitKeyPath(path, names)) return ERROR_INVALID_PARAMETER;
  std::string stored;
  uint32_t err = detail::ReadHive(hive, [&](const KeyNode& root) {
    if (detail::FindKey(root, names) == nullptr) return ERROR_FILE_NOT_FOUND;
    stored = detail::StoredPath(root, names);
    return ERROR_SUCCESS;
  });
  if (err != ERROR_SUCCESS) return err;
  // Set only after the transaction succeeded, so an open key has a path that was found in its
  // hive.
  hive_ = hive;
  path_ = stored;
  open_ = true;
  return ERROR_SUCCESS;
}

uint32_t RegKey::Create(Hive hive, std::string_view path, bool* created) {
  open_ = false;
  if (created != nullptr) *created = false;
  std::vector<std::string> names;
  if (!detail::SplitKeyPath(path, names)) return ERROR_INVALID_PARAMETER;
  std::string stored;
  bool made = false;
  uint32_t err = detail::WriteHive(hive, [&](KeyNode& root, bool& changed) {
    uint32_t rc = CreatePath(root, names, made);
    // Creating a key that already exists leaves the hive marked as unchanged.
    changed = made;
    if (rc == ERROR_SUCCESS) stored = detail::StoredPath(root, names);
    return rc;
  });
  if (err != ERROR_SUCCESS) return err;
  // Reported only now: `made` can be true although the write transaction failed afterwards.
  if (created != nullptr) *created = made;
  hive_ = hive;
  path_ = stored;
  open_ = true;
  return ERROR_SUCCESS;
}

// The name is resolved from this key's node within one transaction. On failure `out` keeps its
// earlier state, unlike the key in Open, which is closed first.
uint32_t RegKey::OpenSubKey(std::string_view name, RegKey& out) const {
  std::vector<std::string> names;
  if (!detail::SplitKeyPath(name, names)) return ERROR_INVALID_PARAMETER;
  std::string stored;
  uint32_t err = ReadKey(*this, [&](const KeyNode& node) {
    if (detail::FindKey(node, names) == nullptr) return ERROR_FILE_NOT_FOUND;
    stored = detail::StoredPath(node, names);
    return ERROR_SUCCESS;
  });
  if (err != ERROR_SUCCESS) return err;
  out.hive_ = hive_;
  out.path_ = JoinPath(path_, stored);
  out.open_ = true;
  return ERROR_SUCCESS;
}

uint32_t RegKey::CreateSubKey(std::string_view name, RegKey& out, bool* created) const {
  if (created != nullptr) *created = false;
  std::vector<std::string> names;
  std::vector<std::string> whole;  // the new key's path from the root, within the depth limit
  // `whole` is parsed only as a check: a name that is acceptable alone may be too deep once joined
  // to this key's path. The keys themselves are created from `names`, starting at this key's node.
  if (!detail::SplitKeyPath(name, names) || !detail::SplitKeyPath(JoinPath(path_, std::string(name)), whole))
    return ERROR_INVALID_PARAMETER;
  std::string stored;
  bool made = false;
  uint32_t err = WriteKey(*this, [&](KeyNode& node, bool& changed) {
    uint32_t rc = CreatePath(node, names, made);
    changed = made;
    if (rc == ERROR_SUCCESS) stored = detail::StoredPath(node, names);
    return rc;
  });
  if (err != ERROR_SUCCESS) return err;
  if (created != nullptr) *created = made;
  out.hive_ = hive_;
  out.path_ = JoinPath(path_, stored);
  out.open_ = true;
  return ERROR_SUCCESS;
}

uint32_t RegKey::QueryValue(std::string_view name, RegValue& out) const {
  return ReadKey(*this, [&](const KeyNode& node) {
    const RegValue* v = node.FindValue(name);
    if (v == nullptr) return ERROR_FILE_NOT_FOUND;
    // Copied inside the transaction, since the pointer belongs to the node. When the value is
    // missing, `out` is left as it was.
    out = *v;
    return ERROR_SUCCESS;
  });
}

uint32_t RegKey::QueryString(std::string_view name, std::string& out) const {
  RegValue v;
  if (uint32_t err = QueryValue(name, v); err != ERROR_SUCCESS) return err;
  // A REG_EXPAND_SZ text is returned as stored, with its variables not expanded. Data without a
  // terminator is taken whole, because find() then gives npos.
  if (v.type != REG_SZ && v.type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  // A text read into a C buffer ends at its first terminator.
  out = v.data.substr(0, v.data.find('\0'));
  return ERROR_SUCCESS;
}

uint32_t RegKey::QueryDword(std::string_view name, uint32_t& out) const {
  RegValue v;
  if (uint32_t err = QueryValue(name, v); err != ERROR_SUCCESS) return err;
  // The size is checked on reading as well, so the loop below stays within the data whatever the
  // hive holds.
  if (v.type != REG_DWORD || v.data.size() != 4) return ERROR_INVALID_DATA;
  out = 0;
  // The bytes are stored lowest first, so the loop runs from the last one down: 10 27 00 00 (hex)
  // gives 0x2710, which is 10000. The cast keeps bytes from 0x80 up from being sign-extended.
  for (int i = 3; i >= 0; --i) out = (out << 8) | static_cast<unsigned char>(v.data[static_cast<size_t>(i)]);
  return ERROR_SUCCESS;
}

uint32_t RegKey::QueryMultiString(std::string_view name, std::vector<std::string>& out) const {
  RegValue v;
  if (uint32_t err = QueryValue(name, v); err != ERROR_SUCCESS) return err;
  if (v.type != REG_MULTI_SZ) return ERROR_INVALID_DATA;
  out = SplitMultiString(v.data);
  return ERROR_SUCCESS;
}

uint32_t RegKey::QueryBinary(std::string_view name, std::string& out) const {
  RegValue v;
  if (uint32_t err = QueryValue(name, v); err != ERROR_SUCCESS) return err;
  // The type must match exactly; the bytes of a string or number value are not handed out as
  // binary. Zero bytes inside the data are kept.
  if (v.type != REG_BINARY) return ERROR_INVALID_DATA;
  out = std::move(v.data);
  return ERROR_SUCCESS;
}

uint32_t RegKey::SetValue(std::string_view name, const RegValue& value) {
  // Checked before the transaction starts, so an invalid value is reported as such even on a key
  // that is not open.
  if (!ValidValue(name, value)) return ERROR_INVALID_PARAMETER;
  return WriteKey(*this, [&](KeyNode& node, bool& changed) {
    node.SetValue(name, value);
    // Set even when the new value equals the old one, so each successful call counts as a
    // modification.
    changed = true;
    return ERROR_SUCCESS;
  });
}

uint32_t RegKey::SetString(std::string_view name, std::string_view text, uint32_t type) {
  // The text is stored exactly as given, with no terminator added; QueryString reads it back
  // either way.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_PARAMETER;
  return SetValue(name, RegValue{type, std::string(text)});
}

uint32_t RegKey::SetDword(std::string_view name, uint32_t value) { return SetValue(name, DwordValue(value)); }

uint32_t RegKey::SetMultiString(std::string_view name, const std::vector<std::string>& values) {
  return SetValue(name, MultiStringValue(values));
}

uint32_t RegKey::SetBinary(std::string_view name, std::string_view bytes) {
  return SetValue(name, RegValue{REG_BINARY, std::string(bytes)});
}

uint32_t RegKey::DeleteValue(std::string_view name) {
  return WriteKey(*this, [&](KeyNode& node, bool& changed) {
    // Returning here leaves `changed` alone, so a missing value does not mark the hive as
    // modified.
    if (!node.RemoveValue(name)) return ERROR_FILE_NOT_FOUND;
    changed = true;
    return ERROR_SUCCESS;
  });
}

uint32_t RegKey::EnumSubKeys(std::vector<std::string>& out) const {
  // Cleared before the key is looked up, so after a failure the list is empty rather than stale.
  out.clear();
  return ReadKey(*this, [&](const KeyNode& node) {
    // Lists direct children only, by name. The names are copied because the nodes belong to the
    // transaction.
    for (const auto& child : node.subkeys) out.push_back(child->name);
    return ERROR_SUCCESS;
  });
}

uint32_t RegKey::EnumValues(std::vector<std::pair<std::string, RegValue>>& out) const {
  out.clear();
  return ReadKey(*this, [&](const KeyNode& node) {
    out = node.values;
    return ERROR_SUCCESS;
  });
}

namespace {

// Removes the key at `path`; `tree` allows subkeys.
uint32_t RemoveKey(Hive hive, std::string_view path, bool tree) {
  std::vector<std::string> names;
  // The hive's root cannot be deleted.
  if (!detail::SplitKeyPath(path, names) || names.empty()) return ERROR_INVALID_PARAMETER;
  // Removal is done by the parent, so the last name is split off: A\B\C becomes parent A\B and
  // leaf C, and for a top-level key the remaining path is empty, which means the root.
  std::string leaf = names.back();
  names.pop_back();
  return detail::WriteHive(hive, [&](KeyNode& root, bool& changed) {
    KeyNode* parent = detail::FindKey(root, names);
    KeyNode* key = parent == nullptr ? nullptr : parent->FindSubKey(leaf);
    // Reached both when the parent is missing and when only the leaf is.
    if (key == nullptr) return ERROR_FILE_NOT_FOUND;
    // Values do not keep a key from being deleted, only subkeys do.
    if (!tree && !key->subkeys.empty()) return ERROR_ACCESS_DENIED;
    // `key` must not be used after this, since its node is gone from the tree.
    parent->RemoveSubKey(leaf);
    changed = true;
    return ERROR_SUCCESS;
  });
}

}  // namespace

uint32_t DeleteKey(Hive hive, std::string_view path) { return RemoveKey(hive, path, false); }
uint32_t DeleteTree(Hive hive, std::string_view path) { return RemoveKey(hive, path, true); }

}  // namespace qvnx::registry
