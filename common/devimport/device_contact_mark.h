#pragma once
// What marks a contact as a device contact: extensionName holds the single text value "QVNX". The
// device page's sheet, the import's updates and its deletions decide by this one rule.
//
// Plain functions on values; safe on any thread.

#include <vector>

#include "platform/directory/directory.h"

namespace devimport {

inline constexpr const char* kDeviceContactMark = "QVNX";

bool IsDeviceContactMark(const std::vector<qvnx::directory::Value>& extensionName);

}  // namespace devimport
