#pragma once
// The system calls of the serial layer, behind one narrow seam so that tests can make a chosen call
// fail (a port whose state cannot be read or written) without special hardware.
//
// Each function has the meaning and the result convention of the POSIX call of the same name (-1 and
// errno on failure). The default implementation calls the system. SetSysCallsForTest is for test
// set-up only, while no port is in use.

#include <sys/types.h>

namespace qvnx::serial {

class SysCalls {
 public:
  virtual ~SysCalls() = default;
  virtual int Open(const char* path, int flags);
  virtual int Close(int fd);
  virtual int Flock(int fd, int operation);
  virtual int Ioctl(int fd, unsigned long request, void* arg);
  virtual ssize_t Read(int fd, void* buffer, size_t size);
  virtual ssize_t Write(int fd, const void* data, size_t size);
};

SysCalls& GetSysCalls();
// Installs `calls` (not owned); nullptr restores the system calls.
void SetSysCallsForTest(SysCalls* calls);

// Requests that tests may want to fail, as the layer passes them to SysCalls::Ioctl.
extern const unsigned long kIoctlGetState;  // read the line settings (termios2)
extern const unsigned long kIoctlSetState;  // write the line settings (termios2)
extern const unsigned long kIoctlModemBitsClear;  // drop modem control lines (DTR, RTS)
extern const unsigned long kIoctlModemBitsSet;    // raise modem control lines

}  // namespace qvnx::serial
