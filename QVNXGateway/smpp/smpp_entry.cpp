#include "QVNXGateway/smpp/smpp_entry.h"

#include <iterator>

#include "common/device/entry_fields.h"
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
  using namespace device::smpp_field;
  SmppSettings s;
  const std::optional<device::EntryFields> fields =
      device::ReadEntry(device::EntryProtocol::kSmpp, entry, device::EntrySplit::kHostAware);
  if (!fields) return s;

  const std::string& host = fields->Text(kHost);
  const size_t close = !host.empty() && host[0] == '[' ? host.find(']') : std::string::npos;
  const size_t tilde = host.find('~', close == std::string::npos ? 0 : close);
  s.Host = host.substr(0, tilde);
  if (close != std::string::npos) s.Host = host.substr(1, close - 1);  // "[::1]": the address inside
  if (tilde != std::string::npos) s.DestinationPrefix = host.substr(tilde + 1);

  s.Port = fields->Number(kPort);

  s.SystemIdField = fields->Text(kSystemId);
  SplitPair(s.SystemIdField, s.TxSystemId, s.RxSystemId);
  s.PasswordField = fields->Text(kPassword);
  SplitPair(s.PasswordField, s.TxPassword, s.RxPassword);
  s.SystemTypeField = fields->Text(kSystemType);
  SplitPair(s.SystemTypeField, s.TxSystemType, s.RxSystemType);
  ReadSource(fields->Text(kSource), s);

  s.MaxLength = fields->Limit(kMaxLength);
  return s;
}
