#pragma once
// Registry settings made as an administrator makes them: with the built qvnx-reg tool.

#include <string>

namespace qvnx::testing {

// "qvnx-reg add `key` /v `name` /t `type` /d `data` /f"; a failure of the tool fails the calling test.
void SetRegistryValue(const std::string& key, const std::string& name, const std::string& type,
                      const std::string& data);

}  // namespace qvnx::testing
