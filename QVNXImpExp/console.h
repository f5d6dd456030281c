#pragma once
// Where the utility's commands write: every line of output goes to one stream (standard output in the
// program), and every failure a command reports marks the run as failed, so that the program's exit
// code tells a script whether everything went in. One console per run, used on one thread.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class ImpExpConsole {
 public:
  explicit ImpExpConsole(std::FILE* out) : out_(out) {}

  // Writes the text as it is (a "%" is no format).
  void Print(std::string_view text);
  // Prints an "ERROR: " line of the utility and marks the run as failed.
  void PrintError(const std::string& text);
  // Prints a directory failure composed with ComposeDirectoryError, followed by a line end, and marks
  // the run as failed. Call it right after the failing directory call (the extended error is read).
  void PrintDirectoryError(uint32_t code, const std::string& text, const std::string& advice);
  // Marks the run as failed without printing.
  void NoteFailure() { failed_ = true; }

  bool failed() const { return failed_; }

 private:
  std::FILE* out_;
  bool failed_ = false;
};
