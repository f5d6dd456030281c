/*
 * Keeps mail profiles as one text file each, holding a name, a list of services and property
 * sections keyed by UID. Reads load and decode the file on each call, so the admin and section
 * objects carry just a profile name and see changes made elsewhere. Changes to an existing profile
 * go through Update, which loads, edits and saves under a lock file shared by all profiles.
 * Readers take no lock and rely on the file being replaced atomically.
 */
#include "platform/mapi/profiles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/mapi/entry_ids.h"
#include "platform/mapi/file_lock.h"
#include "platform/mapi/message_data.h"
#include "platform/mapi/prop_tags.h"

namespace qvnx::mapi {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "QVNX-PROFILE 1";
constexpr size_t kMaxNameLength = 64;

struct ProfileData {
  std::string name;
  std::vector<std::string> services;
  std::map<std::string, PropList> sections;  // by UID bytes
};

fs::path ProfileDirectory() { return base::RootSubdirectory("mapi/profiles", true); }

// The limit is in bytes and bounds the file name: 64 bytes become 128 hex digits, 136 characters
// with ".profile".
bool ValidName(const std::string& name) {
  return !name.empty() && name.size() <= kMaxNameLength &&
         std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Lower-casing makes names that differ in case share one file, and hex keeps a "/" or ".." in a
// name from acting as part of the path. "Ab" becomes "6162.profile".
fs::path ProfilePath(const std::string& name) {
  return ProfileDirectory() / (base::HexEncode(base::ToLower(name)) + ".profile");
}

// The tag just selects the string form of EncodeValue and is not written; profile text thus
// follows the same escaping as message files.
std::string EscapeText(const std::string& s) { return EncodeValue(PropValue::String(PR_DISPLAY_NAME, s)); }

bool UnescapeText(std::string_view s, std::string& out) {
  PropValue v;
  if (!DecodeValue(PR_DISPLAY_NAME, s, v)) return false;
  out = std::move(v.s);
  return true;
}

std::string Encode(const ProfileData& p) {
  std::string out = std::string(kHeader) + "\nname " + EscapeText(p.name) + "\n";
  for (const std::string& s : p.services) out += "service " + EscapeText(s) + "\n";
  // The map is ordered by UID bytes, so equal profiles encode to equal text. Properties are
  // written without a placeholder check, which relies on StoreValues having kept placeholders out;
  // DecodeValue would refuse such a line and with it the whole profile.
  for (const auto& [uid, props] : p.sections) {
    out += "section " + base::HexEncode(uid) + "\n";
    for (const PropValue& v : props) out += base::Format("%08X ", v.tag) + EncodeValue(v) + "\n";
  }
  return out;
}

bool Decode(std::string_view text, ProfileData& out) {
  std::vector<std::string> lines = base::Split(text, '\n');
  if (lines.empty() || base::Trim(lines[0]) != kHeader) return false;
  ProfileData p;
  PropList* section = nullptr;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines are allowed here, unlike in message files.
    if (line.empty()) continue;
    size_t blank = line.find(' ');
    std::string_view word = line.substr(0, blank);
    std::string_view rest = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    std::string text_value;
    if (word == "name") {
      if (!UnescapeText(rest, p.name)) return false;
    } else if (word == "service") {
      if (!UnescapeText(rest, text_value)) return false;
      p.services.push_back(text_value);
    } else if (word == "section") {
      if (!base::HexDecode(rest, text_value)) return false;
      // Property lines that follow go to this section. The pointer survives later insertions
      // because map nodes do not move, and a repeated UID continues the earlier section.
      section = &p.sections[text_value];
    } else {
      std::string tag_bytes;
      PropValue v;
      // Any other word must be an 8-digit tag inside a section, so an unknown keyword or a
      // property before the first section makes the profile corrupt.
      if (section == nullptr || word.size() != 8 || !base::HexDecode(word, tag_bytes)) return false;
      PropTag tag = 0;
      for (unsigned char c : tag_bytes) tag = (tag << 8) | c;
      if (!DecodeValue(tag, rest, v)) return false;
      section->push_back(std::move(v));
    }
  }
  out = std::move(p);
  return true;
}

// Reads a profile: MAPI_E_NOT_FOUND when missing, MAPI_E_CORRUPT_DATA when unreadable.
[[nodiscard]] HRESULT Load(const std::string& name, ProfileData& out) {
  // CreateProfile refuses such names, so no profile can exist under one.
  if (!ValidName(name)) return MAPI_E_NOT_FOUND;
  std::string text;
  if (!base::ReadWholeFile(ProfilePath(name), text)) return errno == ENOENT ? MAPI_E_NOT_FOUND : MAPI_E_CORRUPT_DATA;
  return Decode(text, out) ? S_OK : MAPI_E_CORRUPT_DATA;
}

[[nodiscard]] HRESULT Save(const ProfileData& p) {
  // Readable and writable by the owner alone. The path comes from the name inside the data, so a
  // change made through Update must leave `name` as it is, or a second file would appear.
  return base::WriteFileAtomic(ProfilePath(p.name), Encode(p), 0600) ? S_OK : E_FAIL;
}

// Loads, changes and saves a profile under the profiles lock.
template <typename Change>
[[nodiscard]] HRESULT Update(const std::string& name, Change change) {
  // Taken before the load and kept through the save. Otherwise two writers could start from the
  // same contents and the later save would drop the other's change.
  FileLock lock(ProfileDirectory() / ".lock");
  if (!lock.held()) return E_FAIL;
  ProfileData p;
  HRESULT hr = Load(name, p);
  if (FAILED(hr)) return hr;
  // A change that reports failure leaves the file untouched.
  if (FAILED(hr = change(p))) return hr;
  return Save(p);
}

}  // namespace

HRESULT ProfileHasService(const std::string& name, std::string_view service, bool& has) {
  ProfileData p;
  HRESULT hr = Load(name, p);
  if (FAILED(hr)) return hr;
  has = std::any_of(p.services.begin(), p.services.end(), [&](const std::string& s) { return base::EqualsNoCase(s, service); });
  return S_OK;
}

ProfSect::ProfSect(std::string profile, std::string uid, bool writable)
    : MapiObject(nullptr), profile_(std::move(profile)), uid_(std::move(uid)), writable_(writable) {}

HRESULT ProfSect::AllProps(PropList& out) {
  ProfileData p;
  HRESULT hr = Load(profile_, p);
  if (FAILED(hr)) return hr;
  // Indexing may add an empty section, but only to this local copy: a section not yet written
  // reads as having no properties.
  out = p.sections[uid_];
  return S_OK;
}

HRESULT ProfSect::SetProps(const PropList& values) {
  if (!writable_) return MAPI_E_NO_ACCESS;
  return Update(profile_, [&](ProfileData& p) {
    // Merges into the section, creating it on the first write; properties not named in `values`
    // stay.
    StoreValues(p.sections[uid_], values);
    return S_OK;
  });
}

ServiceAdmin::ServiceAdmin(std::string profile) : profile_(std::move(profile)) {}

HRESULT ServiceAdmin::CreateMsgService(const std::string& service, const std::string&, uint32_t) {
  if (!base::EqualsNoCase(service, kGatewayServiceName)) return MAPI_E_NOT_FOUND;
  return Update(profile_, [&](ProfileData& p) {
    bool has = std::any_of(p.services.begin(), p.services.end(), [&](const std::string& s) { return base::EqualsNoCase(s, service); });
    // Stored in the constant's spelling, whatever case the caller used. Adding the service again
    // succeeds and leaves a single entry.
    if (!has) p.services.push_back(std::string(kGatewayServiceName));
    return S_OK;
  });
}

HRESULT ServiceAdmin::OpenProfileSection(const std::string& uid, uint32_t flags, std::shared_ptr<ProfSect>& out) {
  if (uid.size() != 16) return MAPI_E_INVALID_PARAMETER;
  ProfileData p;
  // Loaded just to report a missing or corrupt profile now; the section itself need not exist.
  HRESULT hr = Load(profile_, p);
  if (FAILED(hr)) return hr;
  out = std::make_shared<ProfSect>(profile_, uid, (flags & MAPI_MODIFY) != 0);
  return S_OK;
}

HRESULT ProfAdmin::CreateProfile(const std::string& name, const std::string&, uint32_t) {
  if (!ValidName(name)) return MAPI_E_INVALID_PARAMETER;
  // The lock spans the existence check and the save, so two callers cannot both find the name
  // free. Update does not fit here because it fails when there is no file to load.
  FileLock lock(ProfileDirectory() / ".lock");
  if (!lock.held()) return E_FAIL;
  std::error_code ec;
  if (fs::exists(ProfilePath(name), ec)) return MAPI_E_NO_ACCESS;
  ProfileData p;
  p.name = name;
  return Save(p);
}

HRESULT ProfAdmin::DeleteProfile(const std::string& name, uint32_t) {
  if (!ValidName(name)) return MAPI_E_NOT_FOUND;
  // Without the lock, an Update in progress could save the profile again right after it was
  // removed.
  FileLock lock(ProfileDirectory() / ".lock");
  if (!lock.held()) return E_FAIL;
  if (::unlink(ProfilePath(name).c_str()) == 0) return S_OK;
  return errno == ENOENT ? MAPI_E_NOT_FOUND : E_FAIL;
}

HRESULT ProfAdmin::GetProfileTable(uint32_t, std::shared_ptr<Table>& out) {
  RowSet rows;
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(ProfileDirectory(), ec), end; !ec && it != end; it.increment(ec)) {
    // Also passes over ".lock", which lives in the same directory.
    if (it->path().extension() != ".profile") continue;
    std::string text;
    ProfileData p;
    // A profile that cannot be read is left out and does not fail the table. The name comes from
    // the contents, since the file name has lost its upper and lower case.
    if (base::ReadWholeFile(it->path(), text) && Decode(text, p)) names.push_back(p.name);
  }
  if (ec) return E_FAIL;
  // Directory order is unspecified, so sorting gives the table a stable order.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return base::CompareNoCase(a, b) < 0; });
  for (const std::string& n : names)
    rows.push_back({PropValue::String(PR_DISPLAY_NAME, n), PropValue::Bool(PR_DEFAULT_PROFILE, false)});
  out = std::make_shared<Table>(MakeFixedTableSource(std::move(rows)));
  return S_OK;
}

HRESULT ProfAdmin::AdminServices(const std::string& name, const std::string&, uint32_t,
                                 std::shared_ptr<ServiceAdmin>& out) {
  ProfileData p;
  HRESULT hr = Load(name, p);
  if (FAILED(hr)) return hr;
  // Passes on the stored spelling: asking for "WORK" when the profile was created as "Work" gives
  // an admin for "Work".
  out = std::make_shared<ServiceAdmin>(p.name);
  return S_OK;
}

}  // namespace qvnx::mapi
