#include "platform/registry/key_tree.h"

#include <algorithm>

#include "platform/base/strings.h"

namespace qvnx::registry::detail {

using base::EqualsNoCase;

KeyNode* KeyNode::FindSubKey(std::string_view key_name) const {
  for (const auto& child : subkeys) {
    if (EqualsNoCase(child->name, key_name)) return child.get();
  }
  return nullptr;
}

KeyNode& KeyNode::AddSubKey(std::string_view key_name) {
  subkeys.push_back(std::make_unique<KeyNode>());
  subkeys.back()->name = std::string(key_name);
  return *subkeys.back();
}

bool KeyNode::RemoveSubKey(std::string_view key_name) {
  auto it = std::find_if(subkeys.begin(), subkeys.end(),
                         [&](const auto& child) { return EqualsNoCase(child->name, key_name); });
  if (it == subkeys.end()) return false;
  subkeys.erase(it);
  return true;
}

const RegValue* KeyNode::FindValue(std::string_view value_name) const {
  for (const auto& [n, v] : values) {
    if (EqualsNoCase(n, value_name)) return &v;
  }
  return nullptr;
}

void KeyNode::SetValue(std::string_view value_name, const RegValue& value) {
  for (auto& [n, v] : values) {
    if (EqualsNoCase(n, value_name)) {
      v = value;
      return;
    }
  }
  values.emplace_back(std::string(value_name), value);
}

bool KeyNode::RemoveValue(std::string_view value_name) {
  auto it = std::find_if(values.begin(), values.end(),
                         [&](const auto& entry) { return EqualsNoCase(entry.first, value_name); });
  if (it == values.end()) return false;
  values.erase(it);
  return true;
}

bool SplitKeyPath(std::string_view path, std::vector<std::string>& names) {
  names.clear();
  if (path.empty()) return true;
  if (path.front() == '\\') return false;
  if (path.back() == '\\') path.remove_suffix(1);
  size_t start = 0;
  for (;;) {
    size_t end = path.find('\\', start);
    std::string_view name = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (name.empty() || name.size() > kMaxKeyNameLength || names.size() == kMaxKeyDepth) return false;
    names.emplace_back(name);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

KeyNode* FindKey(const KeyNode& root, const std::vector<std::string>& names) {
  const KeyNode* node = &root;
  for (const auto& name : names) {
    node = node->FindSubKey(name);
    if (node == nullptr) return nullptr;
  }
  return const_cast<KeyNode*>(node);
}

std::string StoredPath(const KeyNode& root, const std::vector<std::string>& names) {
  std::string out;
  const KeyNode* node = &root;
  for (const auto& name : names) {
    node = node->FindSubKey(name);
    if (node == nullptr) break;
    if (!out.empty()) out += '\\';
    out += node->name;
  }
  return out;
}

}  // namespace qvnx::registry::detail
