// The connector node's configuration: read from the connector object (the ConnectorConfig text of
// delivEITs or extensionName, the address space of routingList, the shown attributes) and written back
// whole on every property change. The text itself is read and built by common/config.

#include <cstdio>
#include <ctime>
#include <optional>
#include <memory>

#include "QVNXAdmin/directory_error.h"
#include "QVNXAdmin/gateway_node.h"
#include "QVNXAdmin/gateway_text.h"
#include "common/errors/error_text.h"
#include "platform/directory/directory.h"

namespace qvnxadmin {

namespace dir = qvnx::directory;

namespace {

// The directories of a configuration that names none, as the connector's own computer spells them.
constexpr const char* kDefaultDirectory = "C:\\Program Files\\QuorvaneEX";

// The operation text is joined directly to the path, so it has to end in a blank; the closing
// period is added here.
void ReportRead(HRESULT hr, const std::string& operation, const std::string& path) {
  ShowDirectoryError(static_cast<uint32_t>(hr), operation + path + ".", advice::kGatewayCannotBeDisplayed);
}

void ReportWrite(HRESULT hr, const std::string& operation, const std::string& path) {
  ShowDirectoryError(static_cast<uint32_t>(hr), operation + path + ".", advice::kGatewayCannotBeSaved);
}

constexpr const char* kGetObject = "An error was encountered when attempting to get the gateway object ";

// The member changes only on a successful read of a string, so an absent attribute or one of
// another type leaves the default that the caller put there.
void ReadText(dir::DirectoryObject& object, const char* name, std::string& member) {
  dir::Value v;
  if (object.Get(name, v) == S_OK && v.type == dir::ValueType::kString) member = v.text;
}

}  // namespace

// The defaults go in first because ReadConfig overwrites only what it finds. The stored form is
// kept only after a successful read, so defaults are never taken for what the directory holds.
void CGWNode::LoadConfig() {
  settings_ = GatewayConfig{};
  settings_.Config = config::DefaultConnectorConfig(kDefaultDirectory);
  stored_known_ = ReadConfig(settings_, true);
  if (stored_known_) KeepStored(settings_);
}

// Both failure returns come before the first change to `out`, so false means that `out` is as the
// caller passed it. After that point a missing attribute is no failure.
bool CGWNode::ReadConfig(GatewayConfig& out, bool report) {
  std::unique_ptr<dir::DirectoryObject> object;
  HRESULT hr = dir::OpenObject(ads_path_, object);
  if (FAILED(hr)) {
    if (report) ReportRead(hr, kGetObject, ads_path_);
    return false;
  }
  // These are the seven attributes that the Get and GetEx calls below read; keep the list and
  // those calls in step.
  hr = object->GetInfoEx({"legacyExchangeDN", "adminDisplayName", "routingList", "modifyTimeStamp", "computerName",
                          "extensionName", "delivEITs"});
  if (FAILED(hr)) {
    if (report) {
      ReportRead(hr, "An error was encountered when attempting to get info from the gateway object ", ads_path_);
    }
    return false;
  }
  ReadText(*object, "legacyExchangeDN", out.LegacyExchangeDN);
  ReadText(*object, "adminDisplayName", out.DisplayName);
  ReadText(*object, "computerName", out.ComputerName);

  std::vector<dir::Value> values;
  std::vector<std::string> routing;
  if (object->GetEx("routingList", values) == S_OK) {
    for (const dir::Value& v : values) {
      if (v.type == dir::ValueType::kString) routing.push_back(v.text);
    }
  }
  // When routingList cannot be read, `routing` is empty and the space becomes one "*" of cost 1,
  // with no type.
  out.Space = ParseAddressSpace(routing);

  dir::Value stamp;
  if (object->Get("modifyTimeStamp", stamp) == S_OK) out.ModifyTime = FormatModifyTime(stamp.text);

  // The optional keeps an absent extensionName apart from one that is present but empty.
  std::optional<std::string> extension_name;
  dir::Value name;
  if (object->Get("extensionName", name) == S_OK && name.type == dir::ValueType::kString) extension_name = name.text;
  std::vector<std::string> deliv_eits;
  values.clear();
  if (object->GetEx("delivEITs", values) == S_OK) {
    for (const dir::Value& v : values) {
      // SaveConfig writes this attribute as octets, so values of other types are passed over.
      if (v.type == dir::ValueType::kOctets) deliv_eits.push_back(v.text);
    }
  }
  const std::string text = config::SelectConfigText(extension_name, deliv_eits);
  // With no text the configuration keeps what the caller set beforehand, which is why both callers
  // fill in the defaults before the read.
  if (!text.empty()) config::ParseConnectorConfigAsStored(text, out.Config);
  return true;
}

// The kept text is built anew from the parsed settings rather than copied from the directory.
// SaveConfig builds its text the same way, so a mere difference in spelling between the
// directory's text and the built one does not count as a change.
void CGWNode::KeepStored(const GatewayConfig& config) {
  stored_text_.clear();
  (void)config::BuildConnectorConfig(config.Config, stored_text_);
  stored_routing_ = BuildAddressSpace(config.Space);
}

// The configuration text and the address space are written separately, and a failure of the first
// does not stop the second. The outcome can therefore be not ok and still carry wrote_change, when
// one of the two went through.
CGWNode::SaveOutcome CGWNode::SaveConfig() {
  SaveOutcome outcome;
  std::string text;
  HRESULT hr = config::BuildConnectorConfig(settings_.Config, text);
  if (FAILED(hr)) {
    ReportWrite(hr, "An error was encountered when attempting to save the gateway properties on object ", ads_path_);
    outcome.ok = false;
  } else if (PutGatewayValues("delivEITs", {dir::Value::Octets(text)},
                              "An error was encountered when attempting to save the gateway properties on object ",
                              "An error was encountered when attempting to set the gateway properties on object ")) {
    // With nothing known to compare against, a successful write counts as a change. The comparison
    // has to come before stored_text_ takes the new text, or it would find them equal.
    outcome.wrote_change = !stored_known_ || text != stored_text_;
    stored_text_ = text;
  } else {
    outcome.ok = false;
  }
  const std::vector<std::string> values = BuildAddressSpace(settings_.Space);
  std::vector<dir::Value> routing;
  for (const std::string& value : values) routing.push_back(dir::Value::String(value));
  if (PutGatewayValues("routingList", routing,
                       "An error was encountered when attempting to append the gateway properties on object ",
                       "An error was encountered when attempting to append the gateway properties on object ")) {
    // The first operand keeps a change already noted for the configuration text when the routing
    // values are the same as before.
    outcome.wrote_change = outcome.wrote_change || !stored_known_ || values != stored_routing_;
    stored_routing_ = values;
  } else {
    outcome.ok = false;
  }
  return outcome;
}

// A failed write leaves the node with values the directory does not hold: they are read again, so that
// the node and the sheet show what is stored. When the directory cannot be read either, the node keeps
// what it has (nothing better is known), without a second report.
void CGWNode::OnPropertyChange() {
  const SaveOutcome outcome = SaveConfig();
  if (!outcome.ok) {
    // The read goes into a separate object so that a failure leaves settings_ alone. Its defaults
    // are set first, as in LoadConfig, for values the directory lacks.
    GatewayConfig stored;
    stored.Config = config::DefaultConnectorConfig(kDefaultDirectory);
    if (ReadConfig(stored, false)) {
      // The values are moved into the existing settings_ object, the one the open sheet's pages
      // were made with, so the pages find them there.
      settings_ = std::move(stored);
      KeepStored(settings_);
      stored_known_ = true;
    }
  }
  // This comes last so that the sheet hears of the outcome when settings_ already holds the values
  // read again. The link is null until a property sheet has been made.
  if (sheet_link_) sheet_link_->Saved(outcome.ok, outcome.wrote_change);
}

bool CGWNode::PutGatewayValues(const char* attribute, const std::vector<qvnx::directory::Value>& values,
                               const char* put_failed, const char* set_failed) {
  std::unique_ptr<dir::DirectoryObject> object;
  HRESULT hr = dir::OpenObject(ads_path_, object);
  if (FAILED(hr)) {
    ReportWrite(hr, kGetObject, ads_path_);
    return false;
  }
  // An empty list takes the clear operation, which removes the attribute's values; the update
  // operation replaces them all with the given ones.
  const HRESULT put = values.empty() ? object->PutEx(dir::PropertyOp::kClear, attribute, {})
                                     : object->PutEx(dir::PropertyOp::kUpdate, attribute, values);
  if (FAILED(put)) ReportWrite(put, put_failed, ads_path_);
  hr = object->SetInfo();
  if (FAILED(hr)) ReportWrite(hr, set_failed, ads_path_);
  // The commit runs whatever PutEx answered, and each failure has its own report, so success needs
  // both results.
  return SUCCEEDED(put) && SUCCEEDED(hr);
}

}  // namespace qvnxadmin
