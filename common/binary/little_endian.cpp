/*
 * Turns bytes into integers and back one byte at a time, lowest byte first. Each reader checks
 * remaining() before it touches data_ and moves offset_ only on success, so after a failed read
 * offset() still marks where that value began.
 */
#include "common/binary/little_endian.h"

namespace binary {

namespace {

// The cast to unsigned char keeps a byte such as 0xFF at 255; a signed char would be sign-extended
// and set all the higher bits.
uint32_t ByteAt(std::string_view data, size_t i) { return static_cast<unsigned char>(data[i]); }

}  // namespace

bool ByteReader::ReadU16(uint16_t& out) {
  if (remaining() < 2) return false;
  out = static_cast<uint16_t>(ByteAt(data_, offset_) | ByteAt(data_, offset_ + 1) << 8);
  offset_ += 2;
  return true;
}

bool ByteReader::ReadI16(int16_t& out) {
  uint16_t v = 0;
  if (!ReadU16(v)) return false;
  out = static_cast<int16_t>(v);
  return true;
}

bool ByteReader::ReadI32(int32_t& out) {
  if (remaining() < 4) return false;
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= ByteAt(data_, offset_ + i) << (8 * i);
  out = static_cast<int32_t>(v);
  offset_ += 4;
  return true;
}

bool ByteReader::ReadBytes(size_t count, std::string_view& out) {
  if (remaining() < count) return false;
  out = data_.substr(offset_, count);
  offset_ += count;
  return true;
}

void ByteWriter::PutU16(uint16_t v) {
  out_.push_back(static_cast<char>(v & 0xFF));
  out_.push_back(static_cast<char>(v >> 8));
}

void ByteWriter::PutI32(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

}  // namespace binary
