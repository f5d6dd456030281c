#pragma once
// Starting a service process the way the service control manager does: detached from the caller (its
// own session, reparented to init, so the caller never has to reap it), stdin from /dev/null, stdout and
// stderr appended to a log file, the caller's environment.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qvnx::service {

// Starts `program` with `args` (argv[1...]; argv[0] is the program path). The new process is held before
// it runs the program until `before_run(pid)` has returned, so the caller can record the pid first.
// Returns ERROR_SUCCESS and the pid, or a Win32 code: ERROR_FILE_NOT_FOUND / ERROR_ACCESS_DENIED /
// ERROR_BAD_EXE_FORMAT when the program cannot be run, ERROR_NOT_ENOUGH_MEMORY when no process can be
// made (the pid is then 0; when the program could not be run, `before_run` has seen a pid that is
// already gone).
[[nodiscard]] uint32_t SpawnDetached(const std::string& program, const std::vector<std::string>& args,
                       const std::string& output_path, const std::function<void(int32_t pid)>& before_run,
                       int32_t& pid);

}  // namespace qvnx::service
