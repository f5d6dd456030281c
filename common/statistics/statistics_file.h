#pragma once
// The statistics file of one connector server: \\<share host>\QuorvaneEX\<server name>.std.
//
// 22 bytes, little-endian, no padding: a 2-byte version (written as 1, not checked by readers), then
// five 4-byte signed counters: recipients (total messages), successes, failures, busy seconds, idle
// seconds. The connector service adds its counts to the file; the administration tools read it and
// reset it by writing zeros. Readers open it deny-write, writers exclusively (platform/share).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct StatisticsCounters {
  int32_t Recipients = 0;
  int32_t Successes = 0;
  int32_t Failures = 0;
  int32_t BusySeconds = 0;
  int32_t IdleSeconds = 0;

  bool operator==(const StatisticsCounters&) const = default;
};

constexpr uint16_t kStatisticsFileVersion = 1;
constexpr size_t kStatisticsFileSize = 22;

// "\\" + shareHost + "\QuorvaneEX\" + serverName + ".std".
std::string StatisticsFilePath(const std::string& shareHost, const std::string& serverName);

// The counters of a file's content. Content shorter than the version word gives zeros; a counter that
// the content does not hold whole is 0.
StatisticsCounters DecodeStatisticsFile(std::string_view bytes);

// The 22 bytes of a file holding `counters`, version 1.
std::string EncodeStatisticsFile(const StatisticsCounters& counters);

// `a` + `b`, counter by counter, wrapping at 32 bits as the file's fields do.
StatisticsCounters AddCounters(const StatisticsCounters& a, const StatisticsCounters& b);

// Reads the file deny-write. On failure `out` is all zeros and the result is the share layer's Win32
// code (2 missing, 32 in use, 53 unknown or refused server, 123 a name that is not plain, ...).
uint32_t ReadStatisticsFile(const std::string& path, StatisticsCounters& out);

// Replaces the file with `counters` (exclusive open, temp file and rename). Returns 0 or the code.
uint32_t WriteStatisticsFile(const std::string& path, const StatisticsCounters& counters);
