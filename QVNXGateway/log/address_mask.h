#pragma once
// Names (of recipients, senders, groups) in the form the log files, work files and traces show them. A
// name may itself be a device address, as one-off recipients are named by theirs, and such a name holds
// the address's secrets: it is masked with device::MaskDeviceAddress (secrets written empty).

#include <string>
#include <string_view>

namespace logtext {

// The name with any device address or access entry in it masked:
//  - a device address ("A/", "T/", "N/" exactly, device::KindOf), alone or after a "<type>:" prefix,
//    is masked as that address, the prefix kept;
//  - a name that is one in another spelling (after such a prefix and any blanks, "a/", "t/", "n/" in
//    either case) or holds an access entry (any ":" after the prefix; an entry's protocol word is never
//    taken for a prefix) is masked whole, as a text of no kind: every piece empty but the entries of a
//    protocol, which keep all but their secret.
// Any other name comes back unchanged.
std::string MaskAddressText(std::string_view text);

}  // namespace logtext
