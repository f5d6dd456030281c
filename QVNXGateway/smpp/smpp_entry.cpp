#include "QVNXGateway/smpp/smpp_entry.h"

#include <algorithm>
#include <vector>

#include "common/device/access_entry.h"
#include "platform/base/strings.h"

namespace {

// "TX~RX" gives the two values around the first "~"; anything else is both values.
void SplitPair(const std::string& field, std::string& tx, std::string& rx) {
  const size_t tilde = field.find('~');
  if (!field.empty() && tilde != std::string::npos) {
    tx = field.substr(0, tilde);
    rx = field.substr(tilde + 1);
  } else {
    tx = field;
    rx = field;
  }
}

// "address~n~n~n~n~n": the address, then up to five numbers in the order source TON, source NPI,
// destination TON, destination NPI, bind TON. The last number read is the value of all that remains.
void ReadSource(const std::string& field, SmppSettings& s) {
  const size_t tilde = field.find('~');
  if (tilde == std::string::npos) {
    s.SourceAddress = field;
    return;
  }
  s.SourceAddress = field.substr(0, tilde);
  int32_t* numbers[] = {&s.SourceTon, &s.SourceNpi, &s.DestTon, &s.DestNpi, &s.BindTon};
  std::string_view rest = std::string_view(field).substr(tilde + 1);
  for (size_t i = 0; i < std::size(numbers); ++i) {
    *numbers[i] = qvnx::base::AtoI32(rest);
    const size_t next = rest.find('~');
    if (next == std::string_view::npos) break;
    rest.remove_prefix(next + 1);
  }
}

}  // namespace

SmppSettings ParseSmppEntry(std::string_view entry) {
  SmppSettings s;
  if (!qvnx::base::EqualsNoCase(device::ProtocolWordOf(entry), "SMPP")) return s;
  std::vector<std::string> fields = device::SplitEntryFields(entry);
  fields.resize(std::max<size_t>(fields.size(), 8));

  const std::string& host = fields[1];
  const size_t close = !host.empty() && host[0] == '[' ? host.find(']') : std::string::npos;
  const size_t tilde = host.find('~', close == std::string::npos ? 0 : close);
  s.Host = host.substr(0, tilde);
  if (close != std::string::npos) s.Host = host.substr(1, close - 1);  // "[::1]": the address inside
  if (tilde != std::string::npos) s.DestinationPrefix = host.substr(tilde + 1);

  if (!fields[2].empty()) s.Port = qvnx::base::AtoI32(fields[2]);

  s.SystemIdField = fields[3];
  SplitPair(s.SystemIdField, s.TxSystemId, s.RxSystemId);
  s.PasswordField = fields[4];
  SplitPair(s.PasswordField, s.TxPassword, s.RxPassword);
  s.SystemTypeField = fields[5];
  SplitPair(s.SystemTypeField, s.TxSystemType, s.RxSystemType);
  ReadSource(fields[6], s);

  if (!fields[7].empty()) {
    const int32_t max = qvnx::base::AtoI32(fields[7]);
    s.MaxLength = max < 1 ? -1 : max;
  }
  return s;
}
