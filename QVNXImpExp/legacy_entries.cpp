/*
 * Splits one SNPP or WCTP access entry into its fields. Each parser puts an EntryFields cursor on
 * the entry, checks the protocol word and then takes the fields strictly from left to right, so
 * the order of the calls is the entry's format.
 */
#include "QVNXImpExp/legacy_entries.h"

#include "common/device/device_values.h"
#include "common/device/token.h"
#include "platform/base/strings.h"

namespace {

// Walks the ":"-separated fields of one entry.
class EntryFields {
 public:
  explicit EntryFields(std::string_view entry) : entry_(entry) {}
  std::string Next() {
    std::string token;
    device::GetNextToken(entry_, ":", pos_, token);
    return token;
  }
  int32_t NextNumber() { return device::ReadDecimal(Next()); }
  void NextMaxLength(int32_t& maxLength) {
    std::string token = Next();
    if (!token.empty()) maxLength = device::ReadDecimal(token);
  }

 private:
  // A view, not a copy: the entry's text must outlive the cursor.
  std::string_view entry_;
  int32_t pos_ = 0;
};

}  // namespace

bool ParseSnppEntry(std::string_view entry, SnppEntryFields& out, int32_t& maxLength) {
  EntryFields fields(entry);
  // On a wrong protocol word neither out nor maxLength has been changed.
  if (!qvnx::base::EqualsNoCase(fields.Next(), "SNPP")) return false;
  out.Host = fields.Next();
  out.Port = fields.NextNumber();
  out.Tls = fields.Next() == "1";
  out.MessagesPerConnection = fields.NextNumber();
  out.User = fields.Next();
  out.Password = fields.Next();
  // "SNPP:h:444:1:3:u:p:160" sets maxLength to 160; with nothing after the last ":" the caller's
  // value stays.
  fields.NextMaxLength(maxLength);
  return true;
}

bool ParseWctpEntry(std::string_view entry, WctpEntryFields& out, int32_t& maxLength) {
  EntryFields fields(entry);
  if (!qvnx::base::EqualsNoCase(fields.Next(), "WCTP")) return false;
  out.Host = fields.Next();
  out.Port = fields.NextNumber();
  out.Path = fields.Next();
  out.Tls = fields.Next() == "1";
  out.User = fields.Next();
  out.Password = fields.Next();
  fields.NextMaxLength(maxLength);
  return true;
}
