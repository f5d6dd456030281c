/*
 * Reads one attribute of the directory's root entry through a shared helper; the two public
 * functions differ only in the attribute they ask for.
 */
#include "common/directory/naming_context.h"

#include <memory>

#include "platform/base/strings.h"
#include "platform/directory/directory.h"

namespace {

// Binds the root entry, reads `attribute` and drops a leading "CN=Configuration,".
[[nodiscard]] HRESULT ReadRootNamingContext(const char* attribute, std::string& text) {
  std::unique_ptr<qvnx::directory::DirectoryObject> root;
  HRESULT hr = qvnx::directory::OpenObject("LDAP://rootDSE", root);
  if (FAILED(hr)) return hr;
  qvnx::directory::Value value;
  hr = root->Get(attribute, value);
  if (FAILED(hr)) return hr;
  // The comma belongs to the prefix, so "CN=Configurations,DC=x" does not match and stays whole.
  constexpr std::string_view kPrefix = "CN=CONFIGURATION,";
  std::string result = value.text;
  if (qvnx::base::StartsWithNoCase(result, kPrefix)) result.erase(0, kPrefix.size());
  // Assigned only once both calls have succeeded, which keeps the caller's text intact on failure.
  text = result;
  return hr;
}

}  // namespace

HRESULT GetDefaultNamingContext(std::string& text) { return ReadRootNamingContext("defaultNamingContext", text); }

HRESULT GetConfigurationNamingContext(std::string& text) {
  return ReadRootNamingContext("configurationNamingContext", text);
}
