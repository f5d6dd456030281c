/*
 * Decides whether the process behind a connected Unix socket may be served. MakeAccessPolicy
 * resolves the group name to an id once; ReadPeerCredentials fills in a peer's ids and groups,
 * asking the kernel first and the user database second; PeerAllowed then compares the two without
 * further lookups.
 */
#include "platform/rpc/peer_access.h"

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace qvnx::rpc {
namespace {

// `len` goes in as the buffer size in bytes and comes back as the bytes used or needed: a peer
// with 100 groups fails the first pass at 64 and fits the second.
bool GroupsFromKernel(int fd, std::vector<gid_t>& groups) {
  socklen_t len = 64 * sizeof(gid_t);
  for (int attempt = 0; attempt < 4; ++attempt) {
    groups.resize(len / sizeof(gid_t));
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &len) == 0) {
      groups.resize(len / sizeof(gid_t));
      return true;
    }
    if (errno != ERANGE) return false;  // len now holds the size needed
  }
  return false;
}

bool GroupsFromUserDatabase(uid_t uid, gid_t gid, std::vector<gid_t>& groups) {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr) {
    groups.clear();
    return true;  // an account without a name has no supplementary groups
  }
  int n = 64;
  for (int attempt = 0; attempt < 4; ++attempt) {
    groups.resize(static_cast<size_t>(n));
    int count = n;
    if (::getgrouplist(pw.pw_name, gid, groups.data(), &count) >= 0) {
      groups.resize(static_cast<size_t>(count));
      return true;
    }
    // The buffer grows even if the call reports no larger count: 64 then becomes 128.
    n = count > n ? count : n * 2;
  }
  return false;
}

}  // namespace

AccessPolicy MakeAccessPolicy(const std::string& group_name) {
  AccessPolicy policy;
  policy.own_uid = ::geteuid();
  std::vector<char> buf(16384);
  group gr{};
  group* found = nullptr;
  // The call also returns 0 when no such group exists, so `found` has to be checked as well.
  if (!group_name.empty() && ::getgrnam_r(group_name.c_str(), &gr, buf.data(), buf.size(), &found) == 0 &&
      found != nullptr) {
    policy.group_found = true;
    policy.group = gr.gr_gid;
  }
  return policy;
}

bool PeerAllowed(const PeerCredentials& peer, const AccessPolicy& policy) {
  if (peer.uid == 0) return true;
  if (policy.serve_own_uid && peer.uid == policy.own_uid) return true;
  // Must come before the gid tests: a group that was not found leaves policy.group at 0, which
  // would match a peer whose gid is 0.
  if (!policy.group_found) return false;
  if (peer.gid == policy.group) return true;
  return std::find(peer.groups.begin(), peer.groups.end(), policy.group) != peer.groups.end();
}

bool ReadPeerCredentials(int fd, PeerCredentials& peer) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  peer.pid = cred.pid;
  peer.uid = cred.uid;
  peer.gid = cred.gid;
  if (GroupsFromKernel(fd, peer.groups)) return true;
  return GroupsFromUserDatabase(cred.uid, cred.gid, peer.groups);
}

}  // namespace qvnx::rpc
