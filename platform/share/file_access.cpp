#include "platform/share/file_access.h"

#include <errno.h>
#include <sys/acl.h>

#include <system_error>

#include "platform/base/win32_error.h"

namespace qvnx::share {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kErrorNotSupported = 50;  // ERROR_NOT_SUPPORTED

uint32_t FromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case ENOTSUP: return kErrorNotSupported;
    default: return ERROR_ACCESS_DENIED;
  }
}

bool AddEntry(acl_t& acl, acl_tag_t tag, const void* qualifier, bool write) {
  acl_entry_t entry;
  acl_permset_t perms;
  if (acl_create_entry(&acl, &entry) != 0 || acl_set_tag_type(entry, tag) != 0) return false;
  if (qualifier != nullptr && acl_set_qualifier(entry, qualifier) != 0) return false;
  if (acl_get_permset(entry, &perms) != 0 || acl_clear_perms(perms) != 0) return false;
  acl_add_perm(perms, ACL_READ);
  acl_add_perm(perms, ACL_EXECUTE);
  if (write) acl_add_perm(perms, ACL_WRITE);
  return acl_set_permset(entry, perms) == 0;
}

// The list: owner rwx, root rwx, owning group r-x, the administrators' group rwx, mask rwx, others r-x.
acl_t BuildAcl(gid_t admin_group) {
  acl_t acl = acl_init(6);
  if (acl == nullptr) return nullptr;
  const uid_t root = 0;
  bool ok = AddEntry(acl, ACL_USER_OBJ, nullptr, true) && AddEntry(acl, ACL_USER, &root, true) &&
            AddEntry(acl, ACL_GROUP_OBJ, nullptr, false) && AddEntry(acl, ACL_GROUP, &admin_group, true) &&
            AddEntry(acl, ACL_MASK, nullptr, true) && AddEntry(acl, ACL_OTHER, nullptr, false);
  if (!ok || acl_valid(acl) != 0) {
    acl_free(acl);
    return nullptr;
  }
  return acl;
}

uint32_t Apply(const fs::path& path, acl_t acl) {
  if (acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl) != 0) return FromErrno(errno);
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(path, ec)) && acl_set_file(path.c_str(), ACL_TYPE_DEFAULT, acl) != 0) {
    return FromErrno(errno);
  }
  return ERROR_SUCCESS;
}

}  // namespace

uint32_t SetProtectedAccess(const fs::path& path, gid_t admin_group) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return ERROR_FILE_NOT_FOUND;
  acl_t acl = BuildAcl(admin_group);
  if (acl == nullptr) return ERROR_ACCESS_DENIED;
  uint32_t rc = Apply(path, acl);
  if (rc == ERROR_SUCCESS && fs::is_directory(fs::symlink_status(path, ec))) {
    for (auto it = fs::recursive_directory_iterator(path, ec); rc == ERROR_SUCCESS && !ec && it != fs::end(it);
         it.increment(ec)) {
      if (fs::is_symlink(it->symlink_status(ec))) continue;  // links have no list of their own
      rc = Apply(it->path(), acl);
    }
  }
  acl_free(acl);
  return rc;
}

}  // namespace qvnx::share
