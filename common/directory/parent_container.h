#pragma once
// GetParentContainerDN: the distinguished name of the container that holds a directory object, as
// the device list exports (the service's daily export, the utility's) write it into the first column
// of each device's line.

#include <string>

#include "platform/base/hresult.h"

// The step of a lookup that failed.
enum class ContainerLookupStep {
  kBind,         // the object could not be bound
  kInformation,  // its object information could not be read
};

// Binds the object named by `dn` (ContainerBindPath) and sets `container` to its parent's
// distinguished name as the directory returns it (the parent's path without "LDAP://"). On any
// failure `container` is left as it was, `failedStep` (optional) tells which step failed, and the
// failing call's result is returned (the calling thread's extended error is that call's). Runs on the
// caller's thread; no lock.
HRESULT GetParentContainerDN(const std::string& dn, std::string& container,
                             ContainerLookupStep* failedStep = nullptr);

// The path that binds `dn`: "LDAP://" followed by the name, in which a relative name whose value holds
// "/" is written in the quoted form (TYPE="value", with "\" put before every quote and backslash of the
// value) so that the "/" cannot be taken for a path separator. Relative names are found with the
// directory layer's name parser, so escaped commas and backslashes keep their meaning; a name that does
// not parse is used as it is (its bind then fails).
std::string ContainerBindPath(const std::string& dn);

// The container of the object `dn` taken from the name itself: the name without its first relative
// name, in the directory layer's canonical form (the form GetParentContainerDN gives for an object the
// server returned). False, with `container` left as it was, when `dn` does not parse or has no parent.
bool ParentDnOf(const std::string& dn, std::string& container);
