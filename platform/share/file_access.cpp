#include "platform/share/file_access.h"

#include <errno.h>
#include <sys/acl.h>
#include <sys/stat.h>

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

bool AddEntry(acl_t& acl, acl_tag_t tag, const void* qualifier, acl_perm_t read, acl_perm_t write, acl_perm_t execute) {
  acl_entry_t entry;
  acl_permset_t perms;
  if (acl_create_entry(&acl, &entry) != 0 || acl_set_tag_type(entry, tag) != 0) return false;
  if (qualifier != nullptr && acl_set_qualifier(entry, qualifier) != 0) return false;
  if (acl_get_permset(entry, &perms) != 0 || acl_clear_perms(perms) != 0) return false;
  for (acl_perm_t p : {read, write, execute}) {
    if (p != 0) acl_add_perm(perms, p);
  }
  return acl_set_permset(entry, perms) == 0;
}

// The list: the owner, root and the administrators' group read and write (and execute where `execute`),
// the owning group and every other user nothing. The settings files, exports and logs hold passwords,
// PINs and access lists, so nobody outside the administrators may read them.
acl_t BuildAcl(gid_t admin_group, bool execute) {
  acl_t acl = acl_init(6);
  if (acl == nullptr) return nullptr;
  const uid_t root = 0;
  const acl_perm_t x = execute ? ACL_EXECUTE : 0;
  bool ok = AddEntry(acl, ACL_USER_OBJ, nullptr, ACL_READ, ACL_WRITE, x) &&
            AddEntry(acl, ACL_USER, &root, ACL_READ, ACL_WRITE, x) && AddEntry(acl, ACL_GROUP_OBJ, nullptr, 0, 0, 0) &&
            AddEntry(acl, ACL_GROUP, &admin_group, ACL_READ, ACL_WRITE, x) &&
            AddEntry(acl, ACL_MASK, nullptr, ACL_READ, ACL_WRITE, x) && AddEntry(acl, ACL_OTHER, nullptr, 0, 0, 0);
  if (!ok || acl_valid(acl) != 0) {
    acl_free(acl);
    return nullptr;
  }
  return acl;
}

// A directory gets execute (search) and passes its list on as its default list; a file keeps execute
// only when its owner could already run it (the program files), so no data file becomes executable.
uint32_t Apply(const fs::path& path, gid_t admin_group) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return FromErrno(errno);
  const bool directory = S_ISDIR(st.st_mode);
  acl_t acl = BuildAcl(admin_group, directory || (st.st_mode & S_IXUSR) != 0);
  if (acl == nullptr) return ERROR_ACCESS_DENIED;
  uint32_t rc = ERROR_SUCCESS;
  if (acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl) != 0 ||
      (directory && acl_set_file(path.c_str(), ACL_TYPE_DEFAULT, acl) != 0)) {
    rc = FromErrno(errno);
  }
  acl_free(acl);
  return rc;
}

}  // namespace

uint32_t SetProtectedAccess(const fs::path& path, gid_t admin_group) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return ERROR_FILE_NOT_FOUND;
  uint32_t rc = Apply(path, admin_group);
  if (rc == ERROR_SUCCESS && fs::is_directory(fs::symlink_status(path, ec))) {
    for (auto it = fs::recursive_directory_iterator(path, ec); rc == ERROR_SUCCESS && !ec && it != fs::end(it);
         it.increment(ec)) {
      if (fs::is_symlink(it->symlink_status(ec))) continue;  // links have no list of their own
      rc = Apply(it->path(), admin_group);
    }
  }
  return rc;
}

}  // namespace qvnx::share
