#pragma once
// Little-endian readers and writers for the fixed binary files on the connector share (Services.dat,
// the statistics files). Values are encoded byte by byte, never by copying structures, so the files are
// the same on every compiler and machine.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace binary {

// Reads from a borrowed buffer. A read that needs more bytes than remain fails, consumes nothing and
// leaves the output untouched.
class ByteReader {
 public:
  explicit ByteReader(std::string_view data) : data_(data) {}

  bool ReadU16(uint16_t& out);
  bool ReadI16(int16_t& out);
  bool ReadI32(int32_t& out);
  bool ReadBytes(size_t count, std::string_view& out);

  size_t offset() const { return offset_; }
  size_t remaining() const { return data_.size() - offset_; }

 private:
  std::string_view data_;
  size_t offset_ = 0;
};

class ByteWriter {
 public:
  void PutU16(uint16_t v);
  void PutI16(int16_t v) { PutU16(static_cast<uint16_t>(v)); }
  void PutI32(int32_t v);
  void PutBytes(std::string_view bytes) { out_.append(bytes); }

  const std::string& bytes() const { return out_; }

 private:
  std::string out_;
};

}  // namespace binary
