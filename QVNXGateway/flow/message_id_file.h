#pragma once
// MessageID.dat: the persistent message id counter of the call list, a file of exactly 4 bytes in the
// program directory holding the next id to hand out as a 32-bit little-endian integer. Every page gets
// the next id; the file always holds the id the next page will get.
//
// Not thread-safe: the call list uses it under its lock.

#include <cstdint>
#include <string>

class MessageIdFile {
 public:
  static constexpr const char* kFileName = "MessageID.dat";

  // Reads the next id from `path`. A missing file starts at 1 and is created with that value; a file that
  // exists but cannot be read (or holds fewer than 4 bytes) also starts at 1 and is rewritten by the
  // first id handed out.
  explicit MessageIdFile(std::string path);

  // The next id; the file then holds the one after it. When the file cannot be written the counter goes
  // on in memory.
  int32_t Next();

  const std::string& path() const { return m_path; }
  int32_t peek() const { return m_next; }

 private:
  bool Write(int32_t value) const;

  std::string m_path;
  int32_t m_next = 1;
};
