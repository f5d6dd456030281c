#include "common/devimport/device_contact_mark.h"

namespace devimport {

bool IsDeviceContactMark(const std::vector<qvnx::directory::Value>& extensionName) {
  return extensionName.size() == 1 && extensionName[0].type == qvnx::directory::ValueType::kString &&
         extensionName[0].text == kDeviceContactMark;
}

}  // namespace devimport
