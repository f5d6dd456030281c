#pragma once
// Octet-string values of the device record and the connector configuration.

#include <string>

#include "platform/directory/directory.h"

// The text as an octet-string value: one byte per character, in order, no terminating zero (an
// empty text gives an empty value).
void StringToOctetArray(const std::string& text, qvnx::directory::Value& value);

// A value of extensionData as a `DeviceRecord` text: the value's bytes in order, zero bytes
// skipped. True only when the value has at least 7 bytes and the text made of its first seven bytes
// (zeros skipped) is "QVNXRD:"; otherwise `text` is empty and the result false.
bool ReadDeviceRecordOctets(const std::string& octets, std::string& text);
