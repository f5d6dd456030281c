/*
 * Finds the container of a directory object in two ways. GetParentContainerDN asks the server,
 * binding through ContainerBindPath and reading the parent's path, while ParentDnOf works on the
 * name alone and needs no connection.
 */
#include "common/directory/parent_container.h"

#include <memory>

#include "platform/directory/directory.h"
#include "platform/directory/dn.h"

namespace {

namespace dir = qvnx::directory;

constexpr std::string_view kLdapPrefix = "LDAP://";

std::string QuotedValue(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string BindRdn(const dir::Rdn& rdn) {
  std::string text = dir::FormatRdn(rdn);
  // A relative name of several values is returned as formatted, even when it holds a "/".
  if (rdn.size() != 1 || text.find('/') == std::string::npos) return text;
  // Formatting the type with an empty value yields just "TYPE=", to which the quoted value is
  // added: a CN of a/b becomes CN="a/b".
  return dir::FormatRdn({{rdn[0].type, ""}}) + QuotedValue(rdn[0].value);
}

}  // namespace

std::string ContainerBindPath(const std::string& dn) {
  dir::Dn parsed;
  if (!dir::ParseDn(dn, parsed)) return std::string(kLdapPrefix) + dn;
  std::string path(kLdapPrefix);
  for (size_t i = 0; i < parsed.size(); ++i) {
    if (i > 0) path += ',';
    path += BindRdn(parsed[i]);
  }
  return path;
}

HRESULT GetParentContainerDN(const std::string& dn, std::string& container, ContainerLookupStep* failedStep) {
  std::unique_ptr<dir::DirectoryObject> object;
  HRESULT hr = dir::OpenObject(ContainerBindPath(dn), object);
  if (FAILED(hr)) {
    if (failedStep != nullptr) *failedStep = ContainerLookupStep::kBind;
    return hr;
  }
  dir::ObjectInfo info;
  hr = object->GetObjectInformation(info);
  if (FAILED(hr)) {
    if (failedStep != nullptr) *failedStep = ContainerLookupStep::kInformation;
    return hr;
  }
  container = dir::DnOfPath(info.parent_path);
  return hr;
}

bool ParentDnOf(const std::string& dn, std::string& container) {
  if (dir::IsCanonicalDn(dn)) {  // no escaped "," in it: the parent is all after the first one
    const size_t comma = dn.find(',');
    if (comma == std::string::npos) return false;
    container.assign(dn, comma + 1);
    return true;
  }
  dir::Dn parsed;
  // A name of a single part, such as "DC=x", parses but has no parent.
  if (!dir::ParseDn(dn, parsed) || parsed.size() < 2) return false;
  container = dir::FormatDn(dir::Dn(parsed.begin() + 1, parsed.end()));
  return true;
}
