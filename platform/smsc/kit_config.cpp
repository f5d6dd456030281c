/*
 * Reads the settings text line by line into a KitConfig and stops at the first bad line.
 * LoadKitConfig settles the path and reads the file, ParseKitConfig resets the result and feeds
 * each line to one Parser, and the Parser treats it as a section header or a setting. The Parser's
 * scheme pointer links the lines: it is null until the first section, then it is the target of the
 * settings that follow. Global settings therefore have to stand above every section.
 */
#include "platform/smsc/kit_config.h"

#include <system_error>

#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/smsc/plain_file.h"

namespace qvnx::smsc {

namespace {

namespace fs = std::filesystem;

// One numeric setting: its range and a member pointer to where the number goes. Exactly one of the
// two pointers is set, and which one it is decides where in the file the setting may stand.
struct NumberSetting {
  std::string_view name;
  uint32_t min;
  uint32_t max;
  uint32_t KitConfig::*global;    // null for scheme settings
  uint32_t RetryScheme::*scheme;  // null for global settings
};

// A limit above 999999999 would also need a longer digit cap in ParseNumber.
constexpr NumberSetting kNumbers[] = {
    {"connect_timeout_ms", 1, 600000, &KitConfig::connect_timeout_ms, nullptr},
    {"response_timeout_ms", 1, 600000, &KitConfig::response_timeout_ms, nullptr},
    {"send_timeout_ms", 1, 600000, &KitConfig::send_timeout_ms, nullptr},
    {"max_pdu_length", 64, 16 * 1024 * 1024, &KitConfig::max_pdu_length, nullptr},
    {"attempts", 1, 100, nullptr, &RetryScheme::attempts},
    {"interval_ms", 0, 600000, nullptr, &RetryScheme::interval_ms},
};

// Whether `path` names something below `dir`, by its words and after following the links that exist.
bool InsideDirectory(const fs::path& path, const fs::path& dir) {
  // Compares words only. Against /opt/kit, /opt/kit/logs/a.log gives logs/a.log and passes,
  // /opt/other gives ../other and fails, and the directory itself gives "." and fails. An empty
  // result means that no relative path exists.
  auto below = [](const fs::path& p, const fs::path& d) {
    fs::path rel = p.lexically_relative(d);
    return !rel.empty() && rel != "." && *rel.begin() != "..";
  };
  const fs::path base = dir.lexically_normal();
  if (!below(path, base)) return false;
  std::error_code ec1, ec2;
  // weakly_canonical resolves the part that exists and keeps the rest as words, so a log file not
  // yet created can be checked too. An error on either path counts as outside.
  fs::path real_path = fs::weakly_canonical(path, ec1);
  fs::path real_dir = fs::weakly_canonical(base, ec2);
  return !ec1 && !ec2 && below(real_path, real_dir);
}

bool ParseNumber(std::string_view text, uint32_t min, uint32_t max, uint32_t* value) {
  // Nine digits reach 999999999 at most, so the sum below cannot overflow 32 bits. Leading zeros
  // count towards the nine.
  if (text.empty() || text.size() > 9) return false;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  // The caller's number is written only after this test, so a refused text leaves it unchanged.
  if (v < min || v > max) return false;
  *value = v;
  return true;
}

struct Parser {
  const fs::path& base_dir;
  KitConfig* config;
  std::string* error;
  // Points into config->schemes, whose elements may move when the vector grows. Section sets it
  // again after each push_back; nothing else may add schemes during parsing.
  RetryScheme* scheme = nullptr;  // the section being read
  // Kept apart from config->schemes because Scheme1 is in there before its section is read and
  // would look like a duplicate.
  std::vector<std::string> sections;
  int line_no = 0;

  bool Fail(const std::string& what) {
    *error = base::Format("line %d: ", line_no) + what;
    return false;
  }

  bool Section(std::string_view inner) {
    inner = base::Trim(inner);
    if (!base::StartsWithNoCase(inner, "scheme ") && !base::StartsWithNoCase(inner, "scheme\t")) {
      return Fail("unknown section [" + std::string(inner) + "] (only [scheme NAME])");
    }
    // Six is the length of "scheme", so "scheme  Slow" leaves "Slow" once the blanks are trimmed.
    std::string name(base::Trim(inner.substr(6)));
    if (name.empty()) return Fail("a scheme needs a name");
    for (const std::string& seen : sections) {
      if (base::EqualsNoCase(seen, name)) return Fail("scheme " + name + " defined twice");
    }
    sections.push_back(name);
    // "Scheme1" exists from the start; its section changes it.
    RetryScheme* existing = const_cast<RetryScheme*>(config->FindScheme(name));
    if (existing == nullptr) {
      // A new scheme starts with the defaults of RetryScheme, so its section may leave settings
      // out.
      config->schemes.push_back(RetryScheme{name});
      existing = &config->schemes.back();
    }
    scheme = existing;
    return true;
  }

  bool Setting(std::string_view name, std::string_view value) {
    if (base::EqualsNoCase(name, "pdu_log")) {
      if (scheme != nullptr) return Fail("pdu_log belongs before the first [scheme]");
      if (value.empty()) {
        config->pdu_log.clear();
        return true;
      }
      fs::path p(value);
      // Without lexically_normal, logs/../../x would begin with logs and pass the comparison by
      // words.
      fs::path full = (p.is_absolute() ? p : base_dir / p).lexically_normal();
      // The service's account writes this file: it may only be one inside the program directory.
      if (!InsideDirectory(full, base_dir)) {
        return Fail("pdu_log must name a file inside the program directory " + base_dir.string());
      }
      config->pdu_log = full;
      return true;
    }
    for (const NumberSetting& s : kNumbers) {
      if (!base::EqualsNoCase(name, s.name)) continue;
      bool in_scheme = s.scheme != nullptr;
      // Both must be true or both false: attempts fails before the first section, max_pdu_length
      // fails after it.
      if (in_scheme != (scheme != nullptr)) {
        return Fail(std::string(s.name) + (in_scheme ? " belongs in a [scheme NAME] section"
                                                     : " belongs before the first [scheme]"));
      }
      uint32_t v = 0;
      if (!ParseNumber(value, s.min, s.max, &v)) {
        return Fail(base::Format("%s needs a whole number from %u to %u", std::string(s.name).c_str(), s.min, s.max));
      }
      if (in_scheme) {
        scheme->*(s.scheme) = v;
      } else {
        config->*(s.global) = v;
      }
      return true;
    }
    return Fail("unknown setting '" + std::string(name) + "'");
  }

  bool Line(std::string_view line) {
    ++line_no;
    // The comment is cut off before anything else is looked at, so no value, a pdu_log path
    // included, can hold a '#'.
    size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    line = base::Trim(line);
    if (line.empty()) return true;
    if (line.front() == '[') {
      if (line.back() != ']') return Fail("section line without ']'");
      return Section(line.substr(1, line.size() - 2));
    }
    // Only the first '=' splits the line, so a value may contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return Fail("expected 'name = value'");
    std::string_view name = base::Trim(line.substr(0, eq));
    if (name.empty()) return Fail("expected 'name = value'");
    return Setting(name, base::Trim(line.substr(eq + 1)));
  }
};

}  // namespace

// The pointer refers into schemes and is good only until that vector changes.
const RetryScheme* KitConfig::FindScheme(std::string_view name) const {
  for (const RetryScheme& s : schemes) {
    if (base::EqualsNoCase(s.name, name)) return &s;
  }
  return nullptr;
}

bool ParseKitConfig(std::string_view text, const fs::path& base_dir, KitConfig* config, std::string* error) {
  *config = KitConfig{};
  config->schemes.push_back(RetryScheme{"Scheme1"});
  Parser parser{base_dir, config, error, nullptr, {}, 0};
  size_t start = 0;
  // With "a=1\n" start becomes 4, which equals the size; the empty rest passes as a blank line and
  // the missing newline ends the loop.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!parser.Line(line)) return false;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return true;
}

bool LoadKitConfig(const std::string& file, KitConfig* config, std::string* error) {
  fs::path path = file.empty() ? fs::path("SMPP.cfg") : fs::path(file);
  if (!path.is_absolute()) path = base::ProgramDirectory() / path;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    // An empty text takes the same route as a real file, so the defaults, Scheme1 included, are
    // set in one place.
    return ParseKitConfig("", path.parent_path(), config, error);
  }
  std::string text;
  std::string why;
  if (!ReadPlainFile(path, text, &why)) {
    *error = path.string() + ": cannot be read (" + why + ")";
    return false;
  }
  if (!ParseKitConfig(text, path.parent_path(), config, error)) {
    *error = path.filename().string() + " " + *error;
    return false;
  }
  return true;
}

}  // namespace qvnx::smsc
