/*
 * Turns a SavedConnector into text, one record a line, parses such text back, and keeps it in a
 * file. Parents must come before children, because a setting or value line is attached to the last
 * key or object read. Parsing passes each line through Split and Fields to ParseLine, which fills
 * a local SavedConnector; the caller's object is set only after the end line has matched. Reading
 * a file looks at its owner and mode before its text is parsed.
 */
#include "GwInstall/installer/saved_connector.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"

namespace gwinstall {

namespace {

namespace dir = qvnx::directory;
using qvnx::base::HexEncode;

constexpr const char* kHeader = "saved-connector";
constexpr const char* kVersion = "2";
constexpr const char* kEnd = "end";

// Nothing is escaped here, so a field must hold neither a space nor a newline; callers pass
// numbers or hexadecimal text.
void Line(std::string& out, const char* keyword, std::initializer_list<std::string> fields) {
  out += keyword;
  for (const std::string& f : fields) out += " " + f;
  out += "\n";
}

// Empty fields are kept: two spaces in a row give an empty field between them, and an empty line
// gives one empty field, so the result has at least one element. The views point into the caller's
// text, which must outlive them.
std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    size_t space = line.find(' ');
    fields.push_back(line.substr(0, space));
    if (space == std::string_view::npos) return fields;
    line.remove_prefix(space + 1);
  }
}

template <typename Number>
bool ToNumber(std::string_view text, Number& out) {
  // An overflow is reported in ec, and the end test refuses leftover characters: "12x" converts to
  // 12 but stops at the x, so it fails.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Reads the fields of one line in order; any field that does not read fails the line.
class Fields {
 public:
  explicit Fields(std::vector<std::string_view> fields) : fields_(std::move(fields)) {}
  size_t size() const { return fields_.size(); }
  bool Text(std::string& out) {
    std::string decoded;
    // A field is used up even when it does not decode, and ok_ is not set back to true, so Done()
    // fails for the rest of the line. Decoding into a local leaves `out` as it was on failure.
    if (next_ >= fields_.size() || !qvnx::base::HexDecode(fields_[next_++], decoded)) return ok_ = false;
    out = std::move(decoded);
    return true;
  }
  template <typename Number>
  bool Num(Number& out) {
    if (next_ >= fields_.size() || !ToNumber(fields_[next_++], out)) return ok_ = false;
    return true;
  }
  // Every field was read, and each read.
  bool Done() const { return ok_ && next_ == fields_.size(); }

 private:
  std::vector<std::string_view> fields_;
  size_t next_ = 1;  // after the keyword
  bool ok_ = true;
};

// The && chain fixes the reading order, which must match the order FormatSavedConnector writes; a
// change to one needs the same change in the other.
bool ParseService(Fields& f, qvnx::service::ServiceConfig& c) {
  return f.Num(c.service_type) && f.Num(c.start_type) && f.Num(c.error_control) && f.Text(c.binary_path) &&
         f.Text(c.display_name) && f.Text(c.service_start_name) && f.Text(c.description) && f.Done();
}

bool ParseValue(Fields& f, SavedConnector& s) {
  std::string name;
  int type = 0;
  dir::Value v;
  if (!(f.Text(name) && f.Num(type) && f.Text(v.text) && f.Num(v.number) && f.Done()) || s.objects.empty()) {
    return false;
  }
  // Checked before the cast, so that a number from the file outside 0 to kTime does not become a
  // ValueType.
  if (type < 0 || type > static_cast<int>(dir::ValueType::kTime)) return false;
  v.type = static_cast<dir::ValueType>(type);
  std::vector<dir::Attribute>& attributes = s.objects.back().attributes;
  // Each value line repeats its attribute's name, and neighbouring lines with the same name make
  // one attribute: lines for a, a, b give a with two values and b with one. An attribute without
  // values writes no line, so it is gone after a round trip.
  if (attributes.empty() || attributes.back().name != name) attributes.push_back({name, {}});
  attributes.back().values.push_back(std::move(v));
  return true;
}

// One line of the file into `s`; false for a line that does not read.
bool ParseLine(std::string_view keyword, Fields& f, SavedConnector& s) {
  if (keyword == "service") {
    s.service = true;
    return ParseService(f, s.config);
  }
  // The entry is appended before its field is decoded. A bad line leaves an empty entry behind,
  // but ParseSavedConnector then drops the whole local object.
  if (keyword == "dependency") return f.Text(s.config.dependencies.emplace_back()) && f.Done();
  if (keyword == "running") {
    // Starts outside the accepted values; "running 2" fails the line rather than counting as true.
    int running = -1;
    if (!(f.Num(running) && f.Done()) || (running != 0 && running != 1)) return false;
    s.running = running == 1;
    return true;
  }
  if (keyword == "key") return f.Text(s.settings.emplace_back().path) && f.Done();
  if (keyword == "setting") {
    if (s.settings.empty()) return false;
    auto& [name, value] = s.settings.back().values.emplace_back();
    return f.Text(name) && f.Num(value.type) && f.Text(value.data) && f.Done();
  }
  if (keyword == "object") {
    SavedObject& o = s.objects.emplace_back();
    // rfind with position 0 can match just at the start, so these are prefix tests on the decoded
    // texts.
    return f.Text(o.container) && f.Text(o.rdn) && f.Done() && o.container.rfind("LDAP://", 0) == 0 &&
           o.rdn.rfind("CN=", 0) == 0;
  }
  if (keyword == "value") return ParseValue(f, s);
  return false;
}

}  // namespace

std::string FormatSavedConnector(const SavedConnector& s) {
  std::string out;
  Line(out, kHeader, {kVersion});
  // Without a service entry the configuration and its dependencies are left out, and a later parse
  // leaves `service` false.
  if (s.service) {
    const qvnx::service::ServiceConfig& c = s.config;
    Line(out, "service", {std::to_string(c.service_type), std::to_string(c.start_type), std::to_string(c.error_control),
                          HexEncode(c.binary_path), HexEncode(c.display_name), HexEncode(c.service_start_name),
                          HexEncode(c.description)});
    for (const std::string& d : c.dependencies) Line(out, "dependency", {HexEncode(d)});
  }
  Line(out, "running", {s.running ? "1" : "0"});
  for (const SettingsKey& k : s.settings) {
    Line(out, "key", {HexEncode(k.path)});
    for (const auto& [name, value] : k.values) {
      Line(out, "setting", {HexEncode(name), std::to_string(value.type), HexEncode(value.data)});
    }
  }
  for (const SavedObject& o : s.objects) {
    Line(out, "object", {HexEncode(o.container), HexEncode(o.rdn)});
    for (const dir::Attribute& a : o.attributes) {
      for (const dir::Value& v : a.values) {
        Line(out, "value", {HexEncode(a.name), std::to_string(static_cast<int>(v.type)), HexEncode(v.text),
                            std::to_string(v.number)});
      }
    }
  }
  // The end line tells a whole copy from one that lost its last lines.
  Line(out, kEnd, {std::to_string(std::count(out.begin(), out.end(), '\n'))});
  return out;
}

bool ParseSavedConnector(std::string_view text, SavedConnector& out) {
  SavedConnector s;
  size_t lines = 0;
  bool ended = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos || ended) return false;  // a line cut short, or one after the end
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    std::vector<std::string_view> fields = Split(line);
    // Taken before the vector is moved into Fields; the view itself points into the text, so it
    // stays valid after the move.
    const std::string_view keyword = fields[0];
    Fields f(std::move(fields));
    if (lines == 0) {
      // The whole line is compared, so a file with another version number or an extra field is
      // refused.
      if (line != std::string(kHeader) + " " + kVersion) return false;
    } else if (keyword == kEnd) {
      size_t counted = 0;
      // `lines` counts the lines before this one, the header included: a file of header, running
      // and end lines must say "end 2".
      if (!(f.Num(counted) && f.Done()) || counted != lines) return false;
      ended = true;
    } else if (!ParseLine(keyword, f, s)) {
      return false;
    }
    ++lines;
  }
  // Refuses an empty text too, for which the loop does not run at all.
  if (!ended) return false;
  out = std::move(s);
  return true;
}

std::filesystem::path SavedConnectorPath() { return qvnx::base::RootDirectory() / "setup" / "QuorvaneEX.saved"; }

// The setup directory is made just for a path in the default location. The result of making it is
// dropped, and the write decides the outcome.
bool WriteSavedConnector(const std::filesystem::path& path, const SavedConnector& saved, std::string& error) {
  // The directory is made only its owner's (0700) when it is new.
  if (path.parent_path() == SavedConnectorPath().parent_path()) (void)qvnx::base::RootSubdirectory("setup", true);
  if (qvnx::base::WriteFileAtomic(path, FormatSavedConnector(saved), 0600)) return true;
  error = "the installed connector could not be saved to " + path.string() + ": " + std::strerror(errno);
  return false;
}

bool ReadSavedConnector(const std::filesystem::path& path, SavedConnector& out, std::string& error) {
  // What is restored names the program the service runs: only a file that no one else could have
  // written is taken.
  struct stat st {};
  // Group or other write permission is what counts: mode 0620 is refused, 0644 is taken. When stat
  // itself fails, the read below is left to report a missing file.
  if (::stat(path.c_str(), &st) == 0 && (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)) {
    error = "the file " + path.string() + " is not taken: it belongs to another user or others may write it";
    return false;
  }
  std::string text;
  if (!qvnx::base::ReadWholeFile(path, text)) {
    error = "the saved connector " + path.string() + " cannot be read: " + std::strerror(errno);
    return false;
  }
  if (ParseSavedConnector(text, out)) return true;
  error = "the file " + path.string() + " does not hold a saved connector";
  return false;
}

}  // namespace gwinstall
