/*
 * Keeps each key's values and subkeys in vectors, in creation order, beside maps from lower-case
 * name to vector position. Lookups go through the maps, and additions and removals update vector
 * and map together, since a position that is off by one would answer with the wrong entry. The
 * free functions work on whole paths: SplitKeyPath checks and cuts a path into names, which
 * FindKey and StoredPath then follow down from the root.
 */
#include "platform/registry/key_tree.h"

#include <algorithm>

#include "platform/base/strings.h"

namespace qvnx::registry::detail {

namespace {

using base::ToLower;

// Takes the entry at `at` out of `list` and its name out of `index`, moving the later positions up.
template <typename List>
void EraseAt(List& list, std::unordered_map<std::string, size_t>& index, size_t at, const std::string& key) {
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  index.erase(key);
  // With a, b, c at 0, 1, 2, removing b leaves c at 1. The loop visits the whole index, so a
  // removal costs time in proportion to the list.
  for (auto& [name, position] : index) {
    if (position > at) --position;
  }
}

}  // namespace

// Nodes live on the heap, so the pointer survives growth of `subkeys` and ends only when the node
// is removed or its parent destroyed.
KeyNode* KeyNode::FindSubKey(std::string_view key_name) const {
  auto it = subkey_at_.find(ToLower(key_name));
  return it == subkey_at_.end() ? nullptr : subkeys[it->second].get();
}

KeyNode& KeyNode::AddSubKey(std::string_view key_name) {
  if (KeyNode* existing = FindSubKey(key_name)) return *existing;
  auto child = std::make_unique<KeyNode>();
  child->name = std::string(key_name);
  // Moving the unique_ptr does not move the node, so this reference stays good. The adoption
  // cannot fail, as the lookup above found no such name.
  KeyNode& added = *child;
  (void)AdoptSubKey(std::move(child));
  return added;
}

bool KeyNode::AdoptSubKey(std::unique_ptr<KeyNode> child) {
  // The current size is the position the child is about to take, so this must come before the
  // push_back. A refused child is destroyed with its subtree on return.
  if (!subkey_at_.emplace(ToLower(child->name), subkeys.size()).second) return false;
  subkeys.push_back(std::move(child));
  return true;
}

bool KeyNode::RemoveSubKey(std::string_view key_name) {
  const std::string key = ToLower(key_name);
  auto it = subkey_at_.find(key);
  if (it == subkey_at_.end()) return false;
  EraseAt(subkeys, subkey_at_, it->second, key);
  return true;
}

// The result points into the `values` vector, so adding or removing a value can invalidate it.
const RegValue* KeyNode::FindValue(std::string_view value_name) const {
  auto it = value_at_.find(ToLower(value_name));
  return it == value_at_.end() ? nullptr : &values[it->second].second;
}

void KeyNode::SetValue(std::string_view value_name, const RegValue& value) {
  auto [it, added] = value_at_.emplace(ToLower(value_name), values.size());
  if (!added) {
    values[it->second].second = value;
    return;
  }
  values.emplace_back(std::string(value_name), value);
}

bool KeyNode::RemoveValue(std::string_view value_name) {
  const std::string key = ToLower(value_name);
  auto it = value_at_.find(key);
  if (it == value_at_.end()) return false;
  EraseAt(values, value_at_, it->second, key);
  return true;
}

bool IsCreatableKeyName(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, a byte such as 0xE9 would be negative and pass for a control character
    // without this cast.
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

bool SplitKeyPath(std::string_view path, std::vector<std::string>& names) {
  names.clear();
  if (path.empty()) return true;
  if (path.front() == '\\') return false;
  // "A\B\" becomes "A\B" and gives A and B. Only one separator is dropped, so a second one at the
  // end leaves an empty name and is refused below.
  if (path.back() == '\\') path.remove_suffix(1);
  size_t start = 0;
  for (;;) {
    size_t end = path.find('\\', start);
    std::string_view name = path.substr(start, end == std::string_view::npos ? end : end - start);
    // The count is tested before appending: 512 names pass and a 513th fails. On failure `names`
    // may hold the parts accepted so far.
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
  // An empty list of names gives the root itself. The constness of `root` is cast away, so a
  // caller holding a read-only tree must not write through the result.
  return const_cast<KeyNode*>(node);
}

std::string StoredPath(const KeyNode& root, const std::vector<std::string>& names) {
  std::string out;
  const KeyNode* node = &root;
  for (const auto& name : names) {
    node = node->FindSubKey(name);
    // A missing key ends the walk, and the path so far is returned.
    if (node == nullptr) break;
    if (!out.empty()) out += '\\';
    out += node->name;
  }
  return out;
}

}  // namespace qvnx::registry::detail
