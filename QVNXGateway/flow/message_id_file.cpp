/*
 * Keeps the running message id in a small binary file so that numbering can go on after a restart.
 * The constructor loads the next id, or creates the file with 1 when none exists; Next hands out
 * the current id and writes its successor.
 */
#include "QVNXGateway/flow/message_id_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "QVNXGateway/events/event_writers.h"
#include "common/binary/little_endian.h"
#include "platform/base/root.h"

MessageIdFile::MessageIdFile(std::string path) : m_path(std::move(path)) {
  int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      m_next = 1;
      Write(m_next);
    } else {
      TraceEvent(kTraceCallList, "CallList: " + m_path + " could not be read; message ids start at 1.");
    }
    return;
  }
  char bytes[4];
  ssize_t n = ::pread(fd, bytes, sizeof bytes, 0);
  ::close(fd);
  binary::ByteReader reader(std::string_view(bytes, n > 0 ? static_cast<size_t>(n) : 0));
  // A failed read gives n = -1 and so an empty view, which ends here like a short file.
  if (!reader.ReadI32(m_next)) {
    TraceEvent(kTraceCallList, "CallList: " + m_path + " is too short; message ids start at 1.");
  }
}

int32_t MessageIdFile::Next() {
  int32_t id = m_next;
  // Added as unsigned because signed overflow is undefined: after 2147483647 the id goes on at
  // -2147483648.
  m_next = static_cast<int32_t>(static_cast<uint32_t>(m_next) + 1u);
  Write(m_next);
  return id;
}

bool MessageIdFile::Write(int32_t value) const {
  // Opened without truncation and written at its start, so the file never shrinks on the way.
  int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, qvnx::base::kRootFileMode);
  if (fd < 0) return false;
  binary::ByteWriter writer;
  writer.PutI32(value);
  const std::string& bytes = writer.bytes();
  bool ok = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return ok;
}
