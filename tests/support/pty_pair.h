#pragma once
// A pseudo-terminal pair for serial tests: the code under test opens the slave by its path (like any
// serial device), the test works the master side.
//
// The pair lives as long as the object; the slave may be opened and closed any number of times
// meanwhile. A pseudo-terminal has no modem control lines: what the slave sets in its line settings
// (speed, data bits, parity, stop bits) can be read on the master with the termios2 ioctls; SlaveSpeed()
// gives the speed, 0 while the slave holds DTR low (see platform/serial). Not thread-safe except where
// noted.

#include <cstdint>
#include <string>
#include <string_view>

namespace qvnx::testing {

class PtyPair {
 public:
  PtyPair();  // aborts the test program when no pseudo-terminal can be made
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& SlavePath() const { return slave_path_; }
  int MasterFd() const { return master_; }

  // The output speed the slave has set (any thread). False when it cannot be read.
  bool SlaveSpeed(uint32_t& speed) const;
  // Writes to the master (the slave reads it); false on failure.
  bool WriteMaster(std::string_view data) const;
  // Reads what the slave has written, waiting up to `real_ms` milliseconds of real time for the first
  // byte; "" when nothing came (or no slave is open).
  std::string ReadMaster(int real_ms) const;

 private:
  int master_ = -1;
  std::string slave_path_;
};

}  // namespace qvnx::testing
