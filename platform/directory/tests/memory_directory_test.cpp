/*
 * Runs the shared DirectoryContract suite against the in-memory directory, which is built through
 * the factory pointer in DirectoryKind.
 */
#include "platform/directory/memory_directory.h"
#include "platform/directory/tests/directory_contract.h"

namespace qvnx::directory::testing {

INSTANTIATE_TEST_SUITE_P(Memory, DirectoryContract,
                         ::testing::Values(DirectoryKind{"Memory", &MakeMemoryTestDirectory}), KindName);

}  // namespace qvnx::directory::testing
