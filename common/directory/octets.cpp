#include "common/directory/octets.h"

void StringToOctetArray(const std::string& text, qvnx::directory::Value& value) {
  value = qvnx::directory::Value::Octets(text);
}

bool ReadDeviceRecordOctets(const std::string& octets, std::string& text) {
  static constexpr char kTag[] = "QVNXRD:";
  text.clear();
  if (octets.size() < 7) return false;
  for (size_t i = 0; i < octets.size(); ++i) {
    if (octets[i] != '\0') text += octets[i];
    if (i == 6 && text != kTag) {
      text.clear();
      return false;
    }
  }
  return true;
}
