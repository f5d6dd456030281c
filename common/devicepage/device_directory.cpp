/*
 * Reads and writes the directory attributes of a device contact and translates between a reminder
 * user's display name and distinguished name. The functions that work on the contact report their
 * failures to the sink; the two user lookups only return a code and leave the choice to the
 * caller. A save first works out the new proxy addresses from the stored ones, then puts its
 * changes into the object's property cache and sends them with one SetInfo. No object stays open
 * between calls.
 */
#include "common/devicepage/device_directory.h"

#include <memory>

#include "common/directory/naming_context.h"
#include "common/errors/error_text.h"

namespace devicepage {

namespace {

namespace dir = qvnx::directory;
using dir::E_ADS_PROPERTY_NOT_FOUND;

// Ends with two spaces because callers append a second sentence that names the failing step.
std::string Object(const std::string& what, const std::string& path) {
  return "An error was encountered when attempting to " + what + " for the object " + path + ".  ";
}

// Goes with a failed OpenObject; later failures name the property or the read instead.
const char* const kNoUser = "An IADsUser interface could not be obtained.";

}  // namespace

bool ReadDeviceAttributes(const std::string& path, std::vector<dir::Value>& values, std::string& reminder,
                          const ReportSink& report) {
  values.clear();
  const char* a1 = advice::kDeviceCannotBeDisplayed;
  std::unique_ptr<dir::DirectoryObject> object;
  HRESULT hr = dir::OpenObject(path, object);
  if (FAILED(hr)) {
    report(hr, Object("open the Extension Data", path) + kNoUser, a1);
    return false;
  }
  // Loads the property cache that the reads below use. When it fails, neither attribute is tried.
  hr = object->GetInfo();
  if (FAILED(hr)) {
    report(hr, Object("get the Extension Data", path) + "The properties could not be read.", a1);
    return false;
  }
  dir::Value value;
  hr = object->Get("extensionAttribute1", value);
  if (SUCCEEDED(hr)) {
    reminder = value.text;
  } else if (hr != E_ADS_PROPERTY_NOT_FOUND) {
    // This failure is reported but does not stop the work: the record is still read, and the
    // result depends on extensionData alone.
    report(hr, Object("read the Outlook Reminder settings", path) + "The extensionAttribute1 property could not be read.",
           a1);
  }
  hr = object->GetEx("extensionData", values);
  if (SUCCEEDED(hr)) return true;
  // A failed read may leave something behind, and the caller is promised an empty list with false.
  values.clear();
  if (hr != E_ADS_PROPERTY_NOT_FOUND) {
    report(hr, Object("read the Extension Data", path) + "The extensionData property could not be read.", a1);
  }
  return false;
}

bool GetEmailAddress(const std::string& path, std::string& address, bool empty_path_ok, const ReportSink& report,
                     const TraceSink& trace) {
  trace("In GetEmailAddress()");
  trace(path);
  // Without `empty_path_ok` an empty path is tried like any other, and its failure is reported.
  if (empty_path_ok && path.empty()) {
    address.clear();
    return true;
  }
  const char* a1 = advice::kDeviceCannotBeDisplayed;
  const std::string head = Object("get the Email address", path);
  std::unique_ptr<dir::DirectoryObject> object;
  HRESULT hr = dir::OpenObject(path, object);
  if (FAILED(hr)) {
    report(hr, head + kNoUser, a1);
    return false;
  }
  hr = object->GetInfo();
  if (FAILED(hr)) {
    report(hr, head + "The properties could not be read.", a1);
    return false;
  }
  dir::Value value;
  hr = object->Get("targetAddress", value);
  // Here a missing attribute is a failure too, unlike in ReadDeviceAttributes. `address` keeps its
  // old text on this and the earlier failures.
  if (FAILED(hr)) {
    report(hr, head + "The targetAddress property could not be read.", a1);
    return false;
  }
  address = value.text;
  return true;
}

HRESULT GetReminderUserName(const std::string& dn, std::string& name) {
  name.clear();
  std::unique_ptr<dir::DirectoryObject> object;
  HRESULT hr = dir::OpenObject("LDAP://" + dn, object);
  if (FAILED(hr)) return hr;
  dir::Value value;
  hr = object->Get("displayName", value);
  if (SUCCEEDED(hr)) name = value.text;
  return hr;
}

HRESULT ResolveReminderUser(const std::string& display_name, std::string& dn) {
  dn.clear();
  std::string context;
  HRESULT hr = GetDefaultNamingContext(context);
  if (FAILED(hr)) return hr;
  std::unique_ptr<dir::DirectorySearch> search;
  hr = dir::OpenSearch("LDAP://" + context, search);
  if (FAILED(hr)) return hr;
  // The search starts at the domain root, so subtree scope is needed to reach users in the
  // containers below it.
  search->SetSearchPreferences({dir::SearchScope::kSubtree, 1000});
  std::unique_ptr<dir::SearchResult> rows;
  // Unescaped, a name such as "Ann (Staff)" would break the filter, and "*" would match any user
  // that has a display name.
  hr = search->ExecuteSearch("(&(objectClass=user)(displayName=" + dir::EscapeFilterValue(display_name) + "))",
                             {"objectClass", "distinguishedName"}, rows);
  if (FAILED(hr)) return hr;
  hr = rows->GetNextRow();
  // Having no more rows is a success code, so FAILED would let it pass. It is returned as it is,
  // and callers must compare with S_OK.
  if (hr != S_OK) return hr;
  std::vector<dir::Value> column;
  hr = rows->GetColumn("distinguishedName", column);
  if (FAILED(hr)) return hr;
  // A row without the column value gets an error code, so that S_OK means `dn` was taken from a
  // value.
  if (column.empty()) return dir::E_ADS_COLUMN_NOT_SET;
  dn = column.front().text;
  return S_OK;
}

// "SMTP:ann@x" has its colon at 4 and gives "SMTP:"; both "ann" and ":ann" give "PAGE:".
std::string AddressPrefix(const std::string& target_address) {
  const size_t colon = target_address.find(':');
  if (colon == std::string::npos || colon == 0) return "PAGE:";
  return target_address.substr(0, colon + 1);
}

// With prefix "PAGE:" and address "PAGE:9", the values "SMTP:a", "PAGE:1", "PAGE:2" become
// "SMTP:a", "PAGE:9": the first match is replaced, the second is dropped and the order of the
// others stays.
std::vector<std::string> ReplaceProxyAddresses(const std::vector<std::string>& values, const std::string& prefix,
                                               const std::string& address) {
  std::vector<std::string> out;
  bool matched = false;
  for (const std::string& v : values) {
    const size_t colon = v.find(':');
    // The whole type with its colon is compared, and case counts: "page:1" is kept as another
    // type. A bare "PAGE:" is not longer than the prefix and is kept too.
    const bool match = v.size() > prefix.size() && colon != std::string::npos && colon != 0 &&
                       v.compare(0, colon + 1, prefix) == 0;
    // The directory refuses a value twice in one attribute: the address stands once, in the place of
    // the first value of its type.
    if (match && matched) continue;
    matched = matched || match;
    out.push_back(match ? address : v);
  }
  if (!matched) out.push_back(address);
  return out;
}

namespace {

// The proxyAddresses to write; `failure` names what they are for the error text.
std::vector<dir::Value> ProxiesToWrite(dir::DirectoryObject& object, const DeviceContactTexts& texts,
                                       const char*& failure) {
  std::vector<dir::Value> proxies;
  failure = "Email proxy address";
  // Only this rule looks at the stored values; kOnlyValue goes straight to the list with the
  // single address.
  if (texts.proxy_rule == ProxyRule::kReplaceMatching) {
    (void)object.GetInfo();
    if (SUCCEEDED(object.GetEx("proxyAddresses", proxies))) {
      std::vector<std::string> values;
      for (const dir::Value& v : proxies) values.push_back(v.text);
      proxies.clear();
      for (std::string& t : ReplaceProxyAddresses(values, texts.prefix, texts.address)) {
        proxies.push_back(dir::Value::String(t));
      }
    } else {
      // A missing attribute ends here as well. The list then becomes the address alone, and the
      // error text says so with "singular".
      proxies.clear();
      failure = "singular Email proxy address";
    }
  }
  if (proxies.empty()) proxies.push_back(dir::Value::String(texts.address));
  return proxies;
}

}  // namespace

void SaveDeviceContact(const std::string& path, const DeviceContactTexts& texts, const ReportSink& report,
                       const TraceSink& trace) {
  trace("Setting Email Address for " + path + " to address " + texts.address);
  trace("Setting Extension Data for " + path);
  const char* a2 = advice::kDeviceCannotBeSaved;
  const char* a3 = advice::kAddressNotCorrect;
  std::unique_ptr<dir::DirectoryObject> object;
  HRESULT hr = dir::OpenObject(path, object);
  if (FAILED(hr)) {
    report(hr, Object("set the Email address", path) + kNoUser, a3);
    return;
  }
  const char* proxy_failure = nullptr;
  // This has to come before the changes below: its GetInfo reloads the property cache and would
  // overwrite values put there but not yet sent.
  const std::vector<dir::Value> proxies = ProxiesToWrite(*object, texts, proxy_failure);
  // Each change goes into the property cache; SetInfo sends them as one modify request, so the
  // address, the proxy addresses, the record and the reminder settings are written together or not at
  // all.
  struct Change {
    HRESULT hr;
    std::string text;
    const char* advice;
  };
  // The initialisers run in order, so all four changes are tried before the first result is looked
  // at.
  const Change changes[] = {
      {object->PutEx(dir::PropertyOp::kUpdate, "proxyAddresses", proxies),
       Object(std::string("set the ") + proxy_failure, path) + "The proxyAddresses property could not be written.", a3},
      {object->Put("targetAddress", dir::Value::String(texts.address)),
       Object("set the Email address", path) + "The targetAddress property could not be written.", a3},
      {object->PutEx(dir::PropertyOp::kUpdate, "extensionData", texts.values),
       Object("put the Extension Data", path) + "The extensionData property could not be written.", a2},
      {object->Put("extensionAttribute1", dir::Value::String(texts.reminder)),
       Object("save the Outlook Reminder settings", path) + "The extensionAttribute1 property could not be written.",
       a2},
  };
  // Only the first failure is reported. Returning here skips SetInfo, so the changes already
  // cached never reach the directory.
  for (const Change& c : changes) {
    if (FAILED(c.hr)) {
      report(c.hr, c.text, c.advice);
      return;
    }
  }
  hr = object->SetInfo();
  if (FAILED(hr)) {
    report(hr, Object("set the Extension Data", path) + "The device could not be saved; nothing of it was changed.",
           a2);
  }
}

}  // namespace devicepage
