/*
 * Turns the five counters into the file's bytes and back, adds two sets of them, and reads or
 * replaces a whole file through the share layer. Encoding, decoding and adding walk one list of
 * member pointers, so the order of that list is the file format: swapping two entries would load
 * existing files into the wrong counters.
 */
#include "common/statistics/statistics_file.h"

#include "common/binary/little_endian.h"
#include "platform/base/win32_error.h"
#include "platform/share/share_file.h"

namespace {

// The counters in file order, after the version word; reading, writing and adding walk this list.
constexpr int32_t StatisticsCounters::*kCounterLayout[] = {
    &StatisticsCounters::Recipients,  &StatisticsCounters::Successes,   &StatisticsCounters::Failures,
    &StatisticsCounters::BusySeconds, &StatisticsCounters::IdleSeconds,
};

}  // namespace

std::string StatisticsFilePath(const std::string& shareHost, const std::string& serverName) {
  // The names are joined unchecked; one that is not plain is refused when the path is opened.
  return "\\\\" + shareHost + "\\QuorvaneEX\\" + serverName + ".std";
}

StatisticsCounters DecodeStatisticsFile(std::string_view bytes) {
  StatisticsCounters counters;
  binary::ByteReader in(bytes);
  uint16_t version = 0;
  if (!in.ReadU16(version)) return counters;
  for (auto counter : kCounterLayout) {
    // 12 bytes hold the version and two counters; the third finds 2 bytes left, so it and those
    // after it stay 0.
    if (!in.ReadI32(counters.*counter)) break;
  }
  return counters;
}

std::string EncodeStatisticsFile(const StatisticsCounters& counters) {
  binary::ByteWriter out;
  out.PutU16(kStatisticsFileVersion);
  for (auto counter : kCounterLayout) out.PutI32(counters.*counter);
  return out.bytes();
}

StatisticsCounters AddCounters(const StatisticsCounters& a, const StatisticsCounters& b) {
  StatisticsCounters sum;
  for (auto counter : kCounterLayout) {
    // Added as unsigned because signed overflow is undefined: INT32_MAX + 7 becomes INT32_MIN + 6.
    sum.*counter =
        static_cast<int32_t>(static_cast<uint32_t>(a.*counter) + static_cast<uint32_t>(b.*counter));
  }
  return sum;
}

uint32_t ReadStatisticsFile(const std::string& path, StatisticsCounters& out) {
  out = StatisticsCounters{};
  std::string bytes;
  uint32_t rc = qvnx::share::ReadShareFile(path, bytes);
  if (rc == ERROR_SUCCESS) out = DecodeStatisticsFile(bytes);
  return rc;
}

uint32_t WriteStatisticsFile(const std::string& path, const StatisticsCounters& counters) {
  return qvnx::share::ReplaceShareFile(path, EncodeStatisticsFile(counters));
}
