#pragma once
// Runs the qvnx-mta tool (built beside the tests) in the test's root and captures what it prints.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace qvnx::mapi::testing {

struct ToolResult {
  int status = -1;  // exit status
  std::string out;  // standard output (standard error goes to the test log)
};

inline ToolResult RunMta(const std::string& args) {
  ToolResult r;
  std::string cmd = std::string(QVNX_MTA_PATH) + " " + args;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Writes `text` to a file under `dir` and returns its path.
inline std::string WriteDescription(const std::filesystem::path& dir, const std::string& name, const std::string& text) {
  std::filesystem::path f = dir / name;
  std::ofstream(f) << text;
  return f.string();
}

// The first line of `s`, without its line end.
inline std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

}  // namespace qvnx::mapi::testing
