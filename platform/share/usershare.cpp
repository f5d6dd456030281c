/*
 * Manages Samba user shares by running the net program and judging by its exit status. Adding and
 * removing both check the name first, so that a bad name starts no process, and then probe whether
 * user shares work at all.
 */
#include "platform/share/usershare.h"

#include <vector>

#include "platform/base/quiet_program.h"
#include "platform/base/win32_error.h"
#include "platform/share/shares.h"
#include "platform/share/unc_path.h"

namespace qvnx::share {

namespace {

constexpr uint32_t kNotSupported = 50;

// Runs "net" with `args` (no shell), its output discarded. The exit status, or -1 when it cannot run.
int RunNet(const std::vector<std::string>& args) {
  std::vector<std::string> command{"net"};
  command.insert(command.end(), args.begin(), args.end());
  return base::RunQuietProgram(command);
}

}  // namespace

bool UsershareAvailable() { return RunNet({"usershare", "list"}) == 0; }

uint32_t AddUsershare(std::string_view share, const std::filesystem::path& directory, std::string_view remark,
                      std::string_view group) {
  if (!IsPlainName(share)) return ERROR_INVALID_NAME;
  if (!UsershareAvailable()) return kNotSupported;
  // Only exit status 0 counts as "exists"; any other, -1 included, lets the add go on.
  if (RunNet({"usershare", "info", std::string(share)}) == 0) return NERR_DuplicateShare;
  // The access entry is built from the group: "ops" becomes "ops:F".
  int rc = RunNet({"usershare", "add", std::string(share), directory.string(), std::string(remark),
                   std::string(group) + ":F", "guest_ok=n"});
  return rc == 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

uint32_t RemoveUsershare(std::string_view share) {
  if (!IsPlainName(share)) return ERROR_INVALID_NAME;
  if (!UsershareAvailable()) return kNotSupported;
  // Existence is not checked first, so every failure of net here becomes ERROR_ACCESS_DENIED.
  return RunNet({"usershare", "delete", std::string(share)}) == 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

}  // namespace qvnx::share
