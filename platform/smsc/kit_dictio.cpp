// The dictionary calls of smsc.h.

#include <cstring>

#include "platform/smsc/kit_state.h"

namespace qvnx::smsc {

namespace {

bool IsNumericType(uint32_t type) {
  return type == kSxTypeInteger || type == kSxTypeChar || type == kSxTypeLong;
}

bool IsTextType(uint32_t type) { return type == kSxTypeString || type == kSxTypeBinary; }

// The table entry of `dictio`, with the lock held by the caller.
Dictionary* FindDictio(Kit& kit, SxDictio dictio, uint32_t* code) {
  // This test comes first, so before initialization each handle yields kSxErrNotInitialized and
  // not kSxErrDictio.
  if (!kit.initialized) {
    *code = kSxErrNotInitialized;
    return nullptr;
  }
  auto it = kit.dictios.find(dictio);
  if (it == kit.dictios.end()) {
    *code = kSxErrDictio;
    return nullptr;
  }
  // The table keeps ownership. The pointer may be used only while the caller holds the lock,
  // because a release on another thread destroys the dictionary.
  return it->second.get();
}

}  // namespace

// Returns 0 when the kit is not initialized or when NewDictioLocked refuses because too many
// dictionaries are held; a real handle is never 0.
SxDictio sx_dictio_create() {
  Kit& kit = TheKit();
  std::lock_guard<std::mutex> g(kit.mu);
  if (!kit.initialized) return 0;
  return kit.NewDictioLocked(std::make_unique<Dictionary>());
}

void sx_dictio_release(SxDictio dictio) {
  Kit& kit = TheKit();
  std::lock_guard<std::mutex> g(kit.mu);
  // Destroys the dictionary along with its entry. A handle that is not in the table, such as one
  // already released, is ignored.
  kit.dictios.erase(dictio);
}

bool sx_dictio_add_list(SxDictio dictio, std::span<const SxKeyDef> keys, std::span<const SxDefault> values,
                        uint32_t* result) {
  if (keys.size() != values.size()) return Kit::Fail(kSxErrArgument, result);
  // The pairs are gathered here first, without the lock. A bad key or type at any position returns
  // before the caller's dictionary is touched, so a refused list adds nothing.
  Dictionary staged;
  for (size_t i = 0; i < keys.size(); ++i) {
    const SxKeyDef& k = keys[i];
    if (k.key == nullptr || *k.key == '\0') return Kit::Fail(kSxErrArgument, result);
    if (IsNumericType(k.type)) {
      staged.SetNumber(k.key, k.type, values[i].number);
    } else if (IsTextType(k.type)) {
      // A null text is stored as an empty one. No length comes with the text, so even a binary
      // value ends at its first NUL; bytes that contain NULs have to go through sx_dictio_add.
      staged.SetBytes(k.key, k.type, values[i].text != nullptr ? values[i].text : "");
    } else {
      return Kit::Fail(kSxErrType, result);
    }
  }
  Kit& kit = TheKit();
  std::lock_guard<std::mutex> g(kit.mu);
  uint32_t code = 0;
  Dictionary* d = FindDictio(kit, dictio, &code);
  if (d == nullptr) return Kit::Fail(code, result);
  for (const auto& [key, value] : staged.values()) d->Set(key, value);
  return Kit::Ok(result);
}

bool sx_dictio_add(SxDictio dictio, const char* key, const void* value, uint32_t length, uint32_t type,
                   uint32_t* result) {
  if (key == nullptr || *key == '\0' || value == nullptr) return Kit::Fail(kSxErrArgument, result);
  SxValue v;
  v.type = type;
  switch (type) {
    case kSxTypeInteger:
    case kSxTypeLong:
      // The pointer is untyped and may be unaligned, hence memcpy. For numbers length is not
      // consulted: the caller must supply four readable bytes here, and one for kSxTypeChar.
      std::memcpy(&v.number, value, 4);
      break;
    case kSxTypeChar:
      v.number = *static_cast<const uint8_t*>(value);
      break;
    case kSxTypeString: {
      const char* text = static_cast<const char*>(value);
      // Length 0 means a NUL-terminated text. Otherwise at most length bytes are read, and a NUL
      // still ends the text earlier: "abc\0xy" with length 6 stores "abc".
      v.bytes.assign(text, length == 0 ? std::strlen(text) : strnlen(text, length));
      break;
    }
    case kSxTypeBinary:
      // The bytes are taken as they are, NULs included, and length 0 gives an empty value, unlike
      // for a string.
      v.bytes.assign(static_cast<const char*>(value), length);
      break;
    default:
      return Kit::Fail(kSxErrType, result);
  }
  Kit& kit = TheKit();
  std::lock_guard<std::mutex> g(kit.mu);
  uint32_t code = 0;
  Dictionary* d = FindDictio(kit, dictio, &code);
  if (d == nullptr) return Kit::Fail(code, result);
  d->Set(key, std::move(v));
  return Kit::Ok(result);
}

bool sx_dictio_inquire(SxDictio dictio, const char* key, uint32_t type, void* buffer, uint32_t buffer_length,
                       uint32_t* result) {
  if (key == nullptr || buffer == nullptr) return Kit::Fail(kSxErrArgument, result);
  Kit& kit = TheKit();
  std::lock_guard<std::mutex> g(kit.mu);
  uint32_t code = 0;
  Dictionary* d = FindDictio(kit, dictio, &code);
  if (d == nullptr) return Kit::Fail(code, result);
  // The entry belongs to the dictionary, so the lock stays held until the value has been copied
  // out.
  const SxValue* v = d->Find(key);
  if (v == nullptr) return Kit::Fail(kSxErrKeyNotFound, result);
  // Only the kind has to match, not the exact stored type: a number added as kSxTypeChar can be
  // read as kSxTypeLong, and the other way round if it fits.
  if (IsNumericType(type)) {
    if (!v->IsNumber()) return Kit::Fail(kSxErrType, result);
    if (type == kSxTypeChar) {
      if (buffer_length < 1) return Kit::Fail(kSxErrArgument, result);
      // 255 is handed out, while 256 is refused instead of being cut to 0.
      if (v->number > 0xFF) return Kit::Fail(kSxErrRange, result);
      *static_cast<uint8_t*>(buffer) = static_cast<uint8_t>(v->number);
    } else {
      if (buffer_length < 4) return Kit::Fail(kSxErrArgument, result);
      std::memcpy(buffer, &v->number, 4);
    }
    return Kit::Ok(result);
  }
  if (!IsTextType(type)) return Kit::Fail(kSxErrType, result);
  if (!v->IsText()) return Kit::Fail(kSxErrType, result);
  char* out = static_cast<char*>(buffer);
  if (type == kSxTypeString) {
    if (buffer_length < 1) return Kit::Fail(kSxErrArgument, result);
    // A longer text is cut and the call still succeeds: ten bytes into a buffer of eight give
    // seven and the NUL. The test above keeps buffer_length - 1 from wrapping at 0.
    size_t n = std::min<size_t>(v->bytes.size(), buffer_length - 1);
    std::memcpy(out, v->bytes.data(), n);
    out[n] = '\0';
  } else {
    size_t n = std::min<size_t>(v->bytes.size(), buffer_length);
    std::memcpy(out, v->bytes.data(), n);
    // The NUL is added only if there is room; a value that fills the buffer exactly has none after
    // it.
    if (n < buffer_length) out[n] = '\0';
  }
  return Kit::Ok(result);
}

// Gives the whole value, uncut and with its real length, for strings and binary values alike. The
// caller's string is changed only on success.
bool sx_dictio_inquire(SxDictio dictio, const char* key, std::string* value, uint32_t* result) {
  if (key == nullptr || value == nullptr) return Kit::Fail(kSxErrArgument, result);
  Kit& kit = TheKit();
  std::lock_guard<std::mutex> g(kit.mu);
  uint32_t code = 0;
  Dictionary* d = FindDictio(kit, dictio, &code);
  if (d == nullptr) return Kit::Fail(code, result);
  const SxValue* v = d->Find(key);
  if (v == nullptr) return Kit::Fail(kSxErrKeyNotFound, result);
  if (!v->IsText()) return Kit::Fail(kSxErrType, result);
  *value = v->bytes;
  return Kit::Ok(result);
}

}  // namespace qvnx::smsc
