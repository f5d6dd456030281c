#pragma once
// A PDU as keyed values: what the engine fills before sx_send and what the kit hands over for every
// received PDU. Keys are the upper-case SMPP field names; each value keeps the kit type it was added
// with (smsc.h). Not thread-safe: the kit's handle table serialises access (kit.cpp).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qvnx::smsc {

struct SxValue {
  uint32_t type = 0;    // kSxType...
  uint32_t number = 0;  // numeric types (an Integer's bits)
  std::string bytes;    // String and Binary

  bool IsNumber() const;
  bool IsText() const;
};

class Dictionary {
 public:
  void Set(std::string_view key, SxValue value) { values_[std::string(key)] = std::move(value); }
  void SetNumber(std::string_view key, uint32_t type, uint32_t number);
  void SetBytes(std::string_view key, uint32_t type, std::string bytes);
  void Erase(std::string_view key);

  const SxValue* Find(std::string_view key) const;
  // The value as a number when it is numeric, else nullopt.
  std::optional<uint32_t> Number(std::string_view key) const;

  const std::map<std::string, SxValue, std::less<>>& values() const { return values_; }

 private:
  std::map<std::string, SxValue, std::less<>> values_;
};

// Header keys shared by every PDU.
inline constexpr std::string_view kKeyCommandId = "COMMAND_ID";
inline constexpr std::string_view kKeyCommandStatus = "COMMAND_STATUS";
inline constexpr std::string_view kKeySequenceNumber = "SEQUENCE_NUMBER";

}  // namespace qvnx::smsc
