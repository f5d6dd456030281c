#include "platform/serial/sys_calls.h"

// The kernel's termios2 (any baud rate, BOTHER) lives in the asm headers, which clash with <termios.h>;
// this file and termios_serial_port.cpp use only the asm form.
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

namespace qvnx::serial {

const unsigned long kIoctlGetState = TCGETS2;
const unsigned long kIoctlSetState = TCSETS2;
const unsigned long kIoctlModemBitsClear = TIOCMBIC;
const unsigned long kIoctlModemBitsSet = TIOCMBIS;

int SysCalls::Open(const char* path, int flags) { return ::open(path, flags); }
int SysCalls::Close(int fd) { return ::close(fd); }
int SysCalls::Flock(int fd, int operation) { return ::flock(fd, operation); }
int SysCalls::Ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }
ssize_t SysCalls::Read(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }
ssize_t SysCalls::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

namespace {

SysCalls g_system_calls;
std::atomic<SysCalls*> g_calls{nullptr};

}  // namespace

SysCalls& GetSysCalls() {
  SysCalls* c = g_calls.load(std::memory_order_acquire);
  return c != nullptr ? *c : g_system_calls;
}

void SetSysCallsForTest(SysCalls* calls) { g_calls.store(calls, std::memory_order_release); }

}  // namespace qvnx::serial
