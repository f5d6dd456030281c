#pragma once
// What marks a contact as a device contact: extensionName holds the single text value "QVNX". The
// device page's sheet, the import's updates and its deletions decide by this one rule.
//
// Plain functions on values; safe on any thread.

#include <string>
#include <string_view>
#include <vector>

#include "platform/directory/directory.h"

namespace devimport {

inline constexpr const char* kDeviceContactMark = "QVNX";

bool IsDeviceContactMark(const std::vector<qvnx::directory::Value>& extensionName);

// Whether attributes read from an object (DeviceContactStateAttributes among them) are those of a
// device contact: objectClass "contact" and the mark.
bool IsDeviceContact(const std::vector<qvnx::directory::Attribute>& attributes);

// The attributes an import reads of a device contact before it changes it.
const std::vector<std::string>& DeviceContactStateAttributes();

// The values of the attribute `name` (compared without regard to case); nullptr when absent.
const std::vector<qvnx::directory::Value>* ValuesOf(const std::vector<qvnx::directory::Attribute>& attributes,
                                                    std::string_view name);
// Whether the attribute `name` has a value equal to `want` without regard to case.
bool HasValue(const std::vector<qvnx::directory::Attribute>& attributes, std::string_view name,
              std::string_view want);

}  // namespace devimport
