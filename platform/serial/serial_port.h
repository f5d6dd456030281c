#pragma once
// Serial ports: the lines the modem pool dials out on and the direct lines to paging terminals.
//
// A port is opened by its name ("COM1"); port_names.h says how a name becomes a device path. The open
// is exclusive: a port held by another SerialPort (in this or another process) cannot be opened. Lines
// run in raw mode: binary, no echo, no flow control of any kind, receiver on, the carrier-detect line
// ignored, and DTR dropped when the port is closed.
//
// Results are Win32 error codes (platform/base/win32_error.h plus the few below), so that callers report
// them as the service always has: ERROR_SUCCESS; for Open, kErrorPortInUse (5) when another program holds
// the port, kErrorDeviceNotExist (55) when no such port or device exists, other codes otherwise (see
// Win32FromErrno); ERROR_INVALID_PARAMETER for line settings the port cannot take; ERROR_TIMEOUT when a
// write could not finish in its time-out. A failure changes nothing that the call did not reach.
//
// Waits (the write time-out) go through platform/sync's clock. A SerialPort is used by one thread at a
// time; different ports are independent.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qvnx::serial {

inline constexpr uint32_t kErrorPortInUse = 5;        // ERROR_ACCESS_DENIED: what a held port gives
inline constexpr uint32_t kErrorGenFailure = 31;      // ERROR_GEN_FAILURE: the device does not respond
inline constexpr uint32_t kErrorDeviceNotExist = 55;  // ERROR_DEV_NOT_EXIST
inline constexpr uint32_t kErrorNotSupported = 50;    // ERROR_NOT_SUPPORTED
inline constexpr uint32_t kErrorOpenFailed = 110;     // ERROR_OPEN_FAILED
inline constexpr uint32_t kErrorPrivilegeNotHeld = 1314;  // ERROR_PRIVILEGE_NOT_HELD: no permission

// The Win32 code for an errno of the serial calls: EBUSY and EWOULDBLOCK (held) 5; ENOENT, ENODEV,
// ENXIO 55; EACCES, EPERM 1314; EIO 31; EISDIR, ENOTDIR 110; EINVAL 87; ENOTTY 1 (not a serial
// device); ENOMEM 8; anything else 31.
uint32_t Win32FromErrno(int error);

// Parity as the comm settings number it: 0 none, 1 odd, 2 even, 3 mark, 4 space.
enum class Parity : int { kNone = 0, kOdd = 1, kEven = 2, kMark = 3, kSpace = 4 };
// Stop bits as the comm settings number them: 0 one, 1 one and a half (only with 5 data bits), 2 two.
enum class StopBits : int { kOne = 0, kOneAndHalf = 1, kTwo = 2 };

struct LineSettings {
  uint32_t baud = 9600;  // any rate the device takes: 300 ... 14400, 28800 ... (0 only as read back
                         // while DTR is held low on a line without modem control, see SetDtr)
  int data_bits = 8;     // 5 to 8
  Parity parity = Parity::kNone;
  StopBits stop_bits = StopBits::kOne;
  bool operator==(const LineSettings&) const = default;
};

// Bytes waiting in the receive queue and not yet sent from the transmit queue.
struct QueueStatus {
  uint32_t in_queue = 0;
  uint32_t out_queue = 0;
};

class SerialPort {
 public:
  // Opens the port `port_name` (resolved with ResolvePortDevice) or the device at `path`, for reading
  // and writing, exclusively. On success `out` holds the open port; on failure `out` is reset.
  [[nodiscard]] static uint32_t Open(std::string_view port_name, std::unique_ptr<SerialPort>& out);
  [[nodiscard]] static uint32_t OpenDevice(const std::string& path, std::unique_ptr<SerialPort>& out);

  // Closes the port (releases the lock; a line set to hang up on close drops DTR).
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Reads the line settings in force.
  [[nodiscard]] uint32_t GetState(LineSettings& out);
  // Applies `settings` and raw mode (above); XON 17 and XOFF 19 stay defined but unused. Bad values
  // (data bits outside 5-8, a baud rate of 0, 1.5 stop bits with more than 5 data bits) give
  // ERROR_INVALID_PARAMETER without touching the line.
  [[nodiscard]] uint32_t SetState(const LineSettings& settings);

  // Raises or drops DTR (RTS). On a line without modem control (a pseudo-terminal) DTR is emulated the
  // POSIX way: dropping it sets the line speed to 0 (hang up), raising it restores the speed, which the
  // other end sees in the line settings; SetRts then gives kErrorNotSupported.
  [[nodiscard]] uint32_t SetDtr(bool on);
  [[nodiscard]] uint32_t SetRts(bool on);
  [[nodiscard]] uint32_t ClearBreak();
  // Discards what was received and not read (receive) and what was written and not sent (transmit).
  [[nodiscard]] uint32_t Purge(bool receive, bool transmit);
  // Fills `status` (optional). Line errors (parity, framing, overrun) are not kept by this layer, so
  // there is nothing to clear; the call exists for callers that clear after every write.
  [[nodiscard]] uint32_t ClearErrors(QueueStatus* status);

  // Reads what has been received, up to `size` bytes, without waiting; `got` may be 0.
  [[nodiscard]] uint32_t Read(char* buffer, uint32_t size, uint32_t& got);
  // Writes all of `data`, waiting while the transmit queue is full for at most the write time-out
  // (measured on the sync clock); `written` tells how much went out.
  [[nodiscard]] uint32_t Write(std::string_view data, uint32_t& written);
  // The total write time-out in milliseconds (5000 until set).
  void SetWriteTimeout(uint32_t ms) { write_timeout_ms_ = ms; }

  // The open descriptor, as a number for traces.
  uint32_t Handle() const { return static_cast<uint32_t>(fd_); }
  const std::string& DevicePath() const { return path_; }

 private:
  SerialPort(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  [[nodiscard]] uint32_t EmulateDtr(bool on);

  int fd_;
  std::string path_;
  uint32_t write_timeout_ms_ = 5000;
  // DTR emulation on lines without modem control: the speed to restore when DTR is raised again.
  bool dtr_emulated_low_ = false;
  uint32_t saved_cbaud_ = 0;
  uint32_t saved_ispeed_ = 0;
  uint32_t saved_ospeed_ = 0;
};

}  // namespace qvnx::serial
