/*
 * Converts between text and octet-string values, and accepts a value as a device record only by
 * its leading tag.
 */
#include "common/directory/octets.h"

#include <string_view>

void StringToOctetArray(const std::string& text, qvnx::directory::Value& value) {
  value = qvnx::directory::Value::Octets(text);
}

bool ReadDeviceRecordOctets(const std::string& octets, std::string& text) {
  static constexpr std::string_view kTag = "QVNXRD:";
  text.clear();
  // Seven bytes whose non-zero ones read "QVNXRD:" can only be the tag itself.
  if (octets.compare(0, kTag.size(), kTag) != 0) return false;
  text.reserve(octets.size());
  for (size_t start = 0; start < octets.size();) {
    const size_t zero = octets.find('\0', start);
    const size_t end = zero == std::string::npos ? octets.size() : zero;
    text.append(octets, start, end - start);
    // Steps over the zero byte. When none is left, `end` is the size, so `start` passes it and the
    // loop ends.
    start = end + 1;
  }
  return true;
}
