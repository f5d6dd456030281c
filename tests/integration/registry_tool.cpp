/*
 * Runs the registry program to set one value and asserts on its exit code; a failed assertion ends
 * this function only, not its caller.
 */
#include "tests/integration/registry_tool.h"

#include <gtest/gtest.h>

#include "tests/support/program_runner.h"

namespace qvnx::testing {

void SetRegistryValue(const std::string& key, const std::string& name, const std::string& type,
                      const std::string& data) {
  ProgramResult r = RunProgram(QVNX_PROGRAM_QVNX_REG, {"add", key, "/v", name, "/t", type, "/d", data, "/f"});
  ASSERT_EQ(r.exit_code, 0) << key << " " << name << ": " << r.output;
}

}  // namespace qvnx::testing
