#pragma once
// Who may call the local server over its Unix socket: root, the account the server runs as (the
// service's own account, as the system account is on Windows), and the members of one configured
// group (the administrators' group of this system). Everyone else is refused before any request is read.
//
// The caller's identity is taken from the kernel (SO_PEERCRED: user and primary group at connect time;
// SO_PEERGROUPS: its supplementary groups), never from anything the caller sends.

#include <sys/types.h>

#include <string>
#include <vector>

namespace qvnx::rpc {

struct PeerCredentials {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups
};

struct AccessPolicy {
  // The configured group, when it exists on this machine.
  bool group_found = false;
  gid_t group = 0;
  // The server's own account is served unless a test switches it off to exercise a refusal without
  // a second account.
  bool serve_own_uid = true;
  uid_t own_uid = 0;
};

// The policy for the group named `group_name` (looked up now) and the calling process's own account.
AccessPolicy MakeAccessPolicy(const std::string& group_name);

bool PeerAllowed(const PeerCredentials& peer, const AccessPolicy& policy);

// The credentials of the process at the other end of the connected Unix socket `fd`; false when the
// kernel does not give them. When SO_PEERGROUPS is not available the groups come from the user database.
bool ReadPeerCredentials(int fd, PeerCredentials& peer);

}  // namespace qvnx::rpc
