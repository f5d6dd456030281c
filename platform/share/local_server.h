#pragma once
// Whether a computer name names this machine: the console asks before it offers what only works on the
// connector's own computer (browsing its folders, reading its registry).
//
// This machine answers to an empty name, "localhost", its host name (whole or up to the first ".") and
// the share layer's LocalServerName (shares.h); names compare without regard to ASCII case.

#include <string_view>

namespace qvnx::share {

bool IsLocalServer(std::string_view computer_name);

}  // namespace qvnx::share
