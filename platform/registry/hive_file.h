#pragma once
// Transactions on the file of one hive: $QVNX_ROOT/registry/<HKLM|HKCR>.json, guarded by flock on the
// companion file <hive>.lock (shared for reads, exclusive for writes; the lock file stays in place while
// the data file is replaced by rename). The lock file also holds a generation counter that every write
// advances; together with the data file's identity (inode, size, times) it tells a process whether its
// cached tree is still current, so a read re-parses the file only after another writer changed it.
//
// Within a process one mutex serialises the transactions (flock does not order threads that share a
// process's cache). The callbacks run with both held and must not call back into the registry.

#include <cstdint>
#include <functional>

#include "platform/registry/key_tree.h"

namespace qvnx::registry::detail {

// Runs `fn` on the hive's current tree under a shared lock. Returns `fn`'s result, or
// ERROR_ACCESS_DENIED / ERROR_CANTREAD when the store cannot be opened or is not a hive file.
[[nodiscard]] uint32_t ReadHive(Hive hive, const std::function<uint32_t(const KeyNode&)>& fn);

// Runs `fn` under an exclusive lock; when it returns ERROR_SUCCESS and set `changed`, the tree is saved
// (temp file + rename) before the lock is released. `fn` must leave the tree untouched when it fails.
// Returns `fn`'s result, or ERROR_ACCESS_DENIED / ERROR_CANTREAD / ERROR_CANTWRITE; a store that cannot
// be parsed is never overwritten.
[[nodiscard]] uint32_t WriteHive(Hive hive, const std::function<uint32_t(KeyNode&, bool& changed)>& fn);

}  // namespace qvnx::registry::detail
