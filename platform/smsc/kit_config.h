#pragma once
// The kit's configuration file, SMPP.cfg, in the program directory. Its format is ours (README.md,
// "SMPP.cfg"): lines of `name = value`, "#" comments, blank lines, and `[scheme NAME]` sections that
// define the connect retry schemes sx_connect names. Names are matched without regard to case; LF or
// CR LF line ends. A missing file means every default.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qvnx::smsc {

struct RetryScheme {
  std::string name;
  uint32_t attempts = 1;        // TCP connect attempts before the connect is rejected
  uint32_t interval_ms = 5000;  // pause between two attempts
};

struct KitConfig {
  uint32_t connect_timeout_ms = 10000;   // one TCP connect attempt, name lookup included
  uint32_t response_timeout_ms = 30000;  // a response later than this after its request is dropped
  uint32_t send_timeout_ms = 10000;      // writing one PDU
  uint32_t max_pdu_length = 65536;       // longer received PDUs close the connection
  std::filesystem::path pdu_log;         // every PDU sent and received, one line each; empty = none
  std::vector<RetryScheme> schemes;      // always holds "Scheme1"

  // The scheme of that name (case-insensitive), or null.
  const RetryScheme* FindScheme(std::string_view name) const;
};

// Parses the text of a configuration file. `base_dir` anchors a relative pdu_log path. False with
// `error` ("line N: ...") on the first bad line; `config` is then unspecified.
[[nodiscard]] bool ParseKitConfig(std::string_view text, const std::filesystem::path& base_dir, KitConfig* config,
                                  std::string* error);

// Reads `file` (a relative or empty name is taken in the program directory; empty means "SMPP.cfg").
// A missing file gives the defaults. False with `error` ("SMPP.cfg line N: ..." or why the file
// could not be read).
[[nodiscard]] bool LoadKitConfig(const std::string& file, KitConfig* config, std::string* error);

}  // namespace qvnx::smsc
