#include "QVNXGateway/smpp/smpp_entry.h"

#include "common/device/token.h"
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
  int32_t position = 0;
  std::string token;
  device::GetNextToken(entry, ":", position, token);
  if (!qvnx::base::EqualsNoCase(token, "SMPP")) return s;

  device::GetNextToken(entry, ":", position, token);
  const size_t tilde = token.find('~');
  s.Host = token.substr(0, tilde);
  if (tilde != std::string::npos) s.DestinationPrefix = token.substr(tilde + 1);

  device::GetNextToken(entry, ":", position, token);
  if (!token.empty()) s.Port = qvnx::base::AtoI32(token);

  device::GetNextToken(entry, ":", position, s.SystemIdField);
  SplitPair(s.SystemIdField, s.TxSystemId, s.RxSystemId);
  device::GetNextToken(entry, ":", position, s.PasswordField);
  SplitPair(s.PasswordField, s.TxPassword, s.RxPassword);
  device::GetNextToken(entry, ":", position, s.SystemTypeField);
  SplitPair(s.SystemTypeField, s.TxSystemType, s.RxSystemType);

  device::GetNextToken(entry, ":", position, token);
  ReadSource(token, s);

  device::GetNextToken(entry, ":", position, token);
  if (!token.empty()) {
    const int32_t max = qvnx::base::AtoI32(token);
    s.MaxLength = max < 1 ? -1 : max;
  }
  return s;
}
