#pragma once
// LogSettings: the logging settings of the connector configuration, as the message log uses them. The
// main worker fills every field once at start, before the first message is finished; afterwards the
// block is only read, so it needs no lock.

#include <cstdint>
#include <string>

struct LogSettings {
  int32_t Enable = 1;        // nonzero: result lines are written
  int32_t Format = 0;        // 0: full lines (page count and text); nonzero: brief lines
  std::string Directory;     // folder of the result log files and of the group send log
  int32_t Style = 1;         // nonzero: one shared file named by the log-name prefix; 0: one per recipient
  int32_t NewFile = 0;       // nonzero (with Style on): dated file names
  int32_t Interval = 0;      // dated names per day (0), week (1) or month (2)
  int32_t LimitNumber = 0;   // 1: delete old dated files beyond MaximumNumber
  int32_t MaximumNumber = 1; // dated files kept besides the newest
  int32_t LimitSize = 0;     // nonzero: cut log files at MaximumSize
  int32_t MaximumSize = 100; // in KB (1024 bytes)
  int32_t ProgressLogging = 0;           // nonzero: work files are written
  std::string ProgressLoggingDirectory;  // folder of the work files
};
