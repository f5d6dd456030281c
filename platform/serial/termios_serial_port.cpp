// SerialPort on Linux: termios2 through ioctl, so that any baud rate (14400, 28800) can be set with
// BOTHER and mark/space parity with CMSPAR. The asm headers are used alone (they clash with
// <termios.h>).
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdint>
#include <iterator>

#include "platform/base/win32_error.h"
#include "platform/serial/port_names.h"
#include "platform/serial/serial_port.h"
#include "platform/serial/sys_calls.h"
#include "platform/sync/clock.h"

namespace qvnx::serial {

namespace {

struct BaudCode {
  uint32_t rate;
  uint32_t code;
};

// Rates with a classic code; any other rate is set as BOTHER with the number itself.
constexpr BaudCode kBaudCodes[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// Rates match exactly: 9600 gives B9600, while 14400 is not in the table and gives BOTHER, for
// which the kernel takes the number from c_ospeed.
uint32_t CodeForRate(uint32_t rate) {
  for (const BaudCode& b : kBaudCodes) {
    if (b.rate == rate) return b.code;
  }
  return BOTHER;
}

// Reverses CodeForRate. B0 reads as 0, so GetState reports baud 0 while an emulated DTR is down,
// and SetState refuses that value if it is passed back.
uint32_t RateForCode(const termios2& t) {
  uint32_t code = t.c_cflag & CBAUD;
  if (code == B0) return 0;
  if (code == BOTHER) return t.c_ospeed;
  for (const BaudCode& b : kBaudCodes) {
    if (b.code == code) return b.rate;
  }
  // A classic code outside the table still has its number in c_ospeed.
  return t.c_ospeed;
}

// For a request such as TCFLSH, whose argument is the number itself and not a pointer to it.
void* IntArg(int value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }

// Must run before any other call that can change errno.
uint32_t LastError() { return Win32FromErrno(errno); }

// Keeps ApplySettings within bounds, which indexes a table with data_bits - 5 and sets no parity
// bits for a value it does not list.
bool ValidSettings(const LineSettings& s) {
  if (s.baud == 0 || s.data_bits < 5 || s.data_bits > 8) return false;
  switch (s.parity) {
    case Parity::kNone: case Parity::kOdd: case Parity::kEven: case Parity::kMark: case Parity::kSpace:
      break;
    default:
      return false;
  }
  switch (s.stop_bits) {
    case StopBits::kOne: case StopBits::kTwo:
      return true;
    case StopBits::kOneAndHalf:
      return s.data_bits == 5;  // what a UART does with two stop bits at five data bits
  }
  return false;
}

// Changes a state just read from the device instead of building a new one, so flags not named here
// survive. Fields are cleared before they are set, or old bits would mix with new ones: 7 data
// bits, even parity and one stop bit must end as CS7 | PARENB, with PARODD, CMSPAR and CSTOPB off.
void ApplySettings(const LineSettings& s, termios2& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                      IXOFF | IXANY | INPCK | IUCLC | IMAXBEL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  // CLOCAL keeps the line usable without carrier, CREAD enables the receiver, and HUPCL drops the
  // modem lines at the last close.
  t.c_cflag |= kSizes[s.data_bits - 5] | CREAD | CLOCAL | HUPCL;
  switch (s.parity) {
    case Parity::kNone: break;
    case Parity::kOdd: t.c_cflag |= PARENB | PARODD; break;
    case Parity::kEven: t.c_cflag |= PARENB; break;
    // With CMSPAR the parity bit is constant and PARODD picks its value: set for mark (1), clear
    // for space (0).
    case Parity::kMark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::kSpace: t.c_cflag |= PARENB | CMSPAR; break;
  }
  // One flag serves both longer settings; ReadSettings tells them apart again by the data size.
  if (s.stop_bits != StopBits::kOne) t.c_cflag |= CSTOPB;
  // CIBAUD left 0: the input speed follows the output speed.
  t.c_cflag |= CodeForRate(s.baud);
  t.c_ispeed = s.baud;
  t.c_ospeed = s.baud;
  // With both at zero a read returns what has arrived, even nothing, without waiting.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSTART] = 17;
  t.c_cc[VSTOP] = 19;
}

void ReadSettings(const termios2& t, LineSettings& s) {
  s.baud = RateForCode(t);
  switch (t.c_cflag & CSIZE) {
    case CS5: s.data_bits = 5; break;
    case CS6: s.data_bits = 6; break;
    case CS7: s.data_bits = 7; break;
    default: s.data_bits = 8; break;
  }
  // PARENB decides first: a device may keep PARODD or CMSPAR while parity is off, as a
  // pseudo-terminal does.
  if ((t.c_cflag & PARENB) == 0) s.parity = Parity::kNone;
  else if ((t.c_cflag & CMSPAR) != 0) s.parity = (t.c_cflag & PARODD) != 0 ? Parity::kMark : Parity::kSpace;
  else s.parity = (t.c_cflag & PARODD) != 0 ? Parity::kOdd : Parity::kEven;
  if ((t.c_cflag & CSTOPB) == 0) s.stop_bits = StopBits::kOne;
  else s.stop_bits = s.data_bits == 5 ? StopBits::kOneAndHalf : StopBits::kTwo;
}

}  // namespace

uint32_t Win32FromErrno(int error) {
  switch (error) {
    // EWOULDBLOCK equals EAGAIN on Linux, so Read and Write test for EAGAIN before they map an
    // error; an empty or full queue would otherwise be reported as a port in use.
    case EBUSY: case EWOULDBLOCK: return kErrorPortInUse;
    case ENOENT: case ENODEV: case ENXIO: return kErrorDeviceNotExist;
    case EACCES: case EPERM: return kErrorPrivilegeNotHeld;
    case EISDIR: case ENOTDIR: return kErrorOpenFailed;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOTTY: return ERROR_INVALID_FUNCTION;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return kErrorGenFailure;
  }
}

uint32_t SerialPort::Open(std::string_view port_name, std::unique_ptr<SerialPort>& out) {
  out.reset();
  std::string path;
  uint32_t rc = ResolvePortDevice(port_name, path);
  if (rc != ERROR_SUCCESS) return rc;
  return OpenDevice(path, out);
}

uint32_t SerialPort::OpenDevice(const std::string& path, std::unique_ptr<SerialPort>& out) {
  // The port already in `out` is closed first: its lock would refuse a reopening of the same
  // device, and after a failure `out` must be empty.
  out.reset();
  SysCalls& sys = GetSysCalls();
  // O_NONBLOCK keeps the open from waiting for carrier and later reads and writes from blocking;
  // O_NOCTTY keeps the device from becoming the controlling terminal.
  int fd = sys.Open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LastError();
  // flock keeps out every program that locks the same way (and other ports of this process); TIOCEXCL
  // keeps out unprivileged programs that do not lock. A device that is no terminal refuses TIOCEXCL;
  // that shows later, when its state is read.
  if (sys.Flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // The code is taken before Close, which may change errno.
    uint32_t rc = errno == EWOULDBLOCK ? kErrorPortInUse : LastError();
    sys.Close(fd);
    return rc;
  }
  sys.Ioctl(fd, TIOCEXCL, nullptr);
  out.reset(new SerialPort(fd, path));
  return ERROR_SUCCESS;
}

SerialPort::~SerialPort() {
  SysCalls& sys = GetSysCalls();
  // Exclusive mode belongs to the terminal, not to the descriptor, so it is lifted while the
  // descriptor is still open. Closing then releases the flock.
  sys.Ioctl(fd_, TIOCNXCL, nullptr);
  sys.Close(fd_);
}

uint32_t SerialPort::GetState(LineSettings& out) {
  termios2 t{};
  if (GetSysCalls().Ioctl(fd_, TCGETS2, &t) != 0) return LastError();
  ReadSettings(t, out);
  return ERROR_SUCCESS;
}

uint32_t SerialPort::SetState(const LineSettings& settings) {
  if (!ValidSettings(settings)) return ERROR_INVALID_PARAMETER;
  SysCalls& sys = GetSysCalls();
  termios2 t{};
  if (sys.Ioctl(fd_, TCGETS2, &t) != 0) return LastError();
  ApplySettings(settings, t);
  if (sys.Ioctl(fd_, TCSETS2, &t) != 0) return LastError();
  // Reached only after a successful write, so a failed SetState leaves the saved speed valid for a
  // later SetDtr(true).
  dtr_emulated_low_ = false;  // a speed was set: the emulated DTR is up again
  return ERROR_SUCCESS;
}

uint32_t SerialPort::SetDtr(bool on) {
  int bits = TIOCM_DTR;
  if (GetSysCalls().Ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0) return ERROR_SUCCESS;
  // These two errors mean that the device has no modem lines to switch; other errors are real
  // failures.
  if (errno == ENOTTY || errno == EINVAL) return EmulateDtr(on);
  return LastError();
}

uint32_t SerialPort::EmulateDtr(bool on) {
  // Low is the flag's true state, so `on` differs from it exactly when nothing has to change: on =
  // true with the flag false is a raised line asked to rise.
  if (on != dtr_emulated_low_) return ERROR_SUCCESS;  // already in that state
  SysCalls& sys = GetSysCalls();
  termios2 t{};
  if (sys.Ioctl(fd_, TCGETS2, &t) != 0) return LastError();
  uint32_t cbaud = on ? saved_cbaud_ : B0;
  uint32_t ispeed = on ? saved_ispeed_ : 0;
  uint32_t ospeed = on ? saved_ospeed_ : 0;
  // Saved only on a real drop; a second drop returns above and cannot overwrite the speed with B0.
  // The numbers are kept beside the code because BOTHER alone does not tell 14400 from 28800.
  if (!on) {
    saved_cbaud_ = t.c_cflag & CBAUD;
    saved_ispeed_ = t.c_ispeed;
    saved_ospeed_ = t.c_ospeed;
  }
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CBAUD)) | cbaud;
  t.c_ispeed = ispeed;
  t.c_ospeed = ospeed;
  if (sys.Ioctl(fd_, TCSETS2, &t) != 0) return LastError();
  dtr_emulated_low_ = !on;
  return ERROR_SUCCESS;
}

uint32_t SerialPort::SetRts(bool on) {
  int bits = TIOCM_RTS;
  if (GetSysCalls().Ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0) return ERROR_SUCCESS;
  if (errno == ENOTTY || errno == EINVAL) return kErrorNotSupported;
  return LastError();
}

uint32_t SerialPort::ClearBreak() {
  if (GetSysCalls().Ioctl(fd_, TIOCCBRK, nullptr) != 0) return LastError();
  return ERROR_SUCCESS;
}

uint32_t SerialPort::Purge(bool receive, bool transmit) {
  if (!receive && !transmit) return ERROR_SUCCESS;
  int which = receive && transmit ? TCIOFLUSH : receive ? TCIFLUSH : TCOFLUSH;
  if (GetSysCalls().Ioctl(fd_, TCFLSH, IntArg(which)) != 0) return LastError();
  return ERROR_SUCCESS;
}

uint32_t SerialPort::ClearErrors(QueueStatus* status) {
  if (status == nullptr) return ERROR_SUCCESS;
  SysCalls& sys = GetSysCalls();
  int in = 0;
  int out = 0;
  // `status` is filled only when both queries succeed.
  if (sys.Ioctl(fd_, FIONREAD, &in) != 0 || sys.Ioctl(fd_, TIOCOUTQ, &out) != 0) return LastError();
  status->in_queue = static_cast<uint32_t>(in);
  status->out_queue = static_cast<uint32_t>(out);
  return ERROR_SUCCESS;
}

uint32_t SerialPort::Read(char* buffer, uint32_t size, uint32_t& got) {
  got = 0;
  if (size == 0) return ERROR_SUCCESS;
  ssize_t n = GetSysCalls().Read(fd_, buffer, size);
  if (n >= 0) {
    got = static_cast<uint32_t>(n);
    return ERROR_SUCCESS;
  }
  // Success with `got` at 0 means that nothing has arrived yet; callers have to poll.
  return errno == EAGAIN ? ERROR_SUCCESS : LastError();
}

// `written` counts what the device accepted, also when an error or time-out is returned. The
// time-out covers the whole call and does not restart on progress.
uint32_t SerialPort::Write(std::string_view data, uint32_t& written) {
  written = 0;
  SysCalls& sys = GetSysCalls();
  const uint32_t start = sync::TickCount();
  while (written < data.size()) {
    ssize_t n = sys.Write(fd_, data.data() + written, data.size() - written);
    if (n > 0) {
      written += static_cast<uint32_t>(n);
      continue;
    }
    // A result of 0 is treated like EAGAIN: wait and try again.
    if (n < 0 && errno != EAGAIN) return LastError();
    // The transmit queue is full: wait for it to drain, within the time-out.
    if (sync::TickCount() - start >= write_timeout_ms_) return ERROR_TIMEOUT;
    sync::SleepMs(10);
  }
  return ERROR_SUCCESS;
}

}  // namespace qvnx::serial
