/*
 * Stores typed values under their keys and looks them up again; setting a key a second time
 * replaces both its value and its type.
 */
#include "platform/smsc/dictionary.h"

#include "platform/smsc/smsc.h"

namespace qvnx::smsc {

bool SxValue::IsNumber() const {
  return type == kSxTypeInteger || type == kSxTypeChar || type == kSxTypeLong;
}

bool SxValue::IsText() const { return type == kSxTypeString || type == kSxTypeBinary; }

void Dictionary::SetNumber(std::string_view key, uint32_t type, uint32_t number) {
  SxValue v;
  v.type = type;
  v.number = number;
  Set(key, std::move(v));
}

void Dictionary::SetBytes(std::string_view key, uint32_t type, std::string bytes) {
  SxValue v;
  v.type = type;
  v.bytes = std::move(bytes);
  Set(key, std::move(v));
}

// Looks up first because find takes a string_view directly, while erasing by key may need a
// std::string. A missing key is ignored.
void Dictionary::Erase(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

// The pointer leads into the map and ends with the entry.
const SxValue* Dictionary::Find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

std::optional<uint32_t> Dictionary::Number(std::string_view key) const {
  const SxValue* v = Find(key);
  if (v == nullptr || !v->IsNumber()) return std::nullopt;
  return v->number;
}

}  // namespace qvnx::smsc
