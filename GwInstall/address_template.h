/*
 * Declares the create, lookup and delete operations for one template object, and the set of input
 * files that creation reads.
 */
#pragma once
// The address template of an address type (locale 409) in the organisation's Address-Templates.

#include <optional>
#include <string>

#include "platform/base/hresult.h"

namespace gwinstall {

// The lookup and the delete use this locale; a template created under another one is not reached
// by them.
inline constexpr const char* kTemplateLocale = "409";

struct AddressTemplateFiles {
  // These are paths, not contents. Unset dialog and help files leave their attributes out.
  std::optional<std::string> syntax, per_message_dialog, per_recipient_dialog, display_table;
  std::optional<std::string> help16, help32;
  // Stored as text; no file of this name is opened.
  std::optional<std::string> help_file_name;
};

[[nodiscard]] HRESULT CreateAddressTemplate(const std::string& organization, const std::string& display_name,
                              const std::string& relative_name, const std::string& address_type,
                              const AddressTemplateFiles& files, const std::string& locale);
[[nodiscard]] HRESULT AddressTemplateExists(const std::string& organization, const std::string& address_type);
[[nodiscard]] HRESULT DeleteAddressTemplate(const std::string& organization, const std::string& address_type);

}  // namespace gwinstall
