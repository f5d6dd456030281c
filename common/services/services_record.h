#pragma once
// The record format of Services.dat: no header, no trailer, one record per provider, little-endian.
//
// A record starts with its 2-byte version. Version 3 (the one written) then holds, in order:
//   MaxPages (4 bytes, signed), DtmfPauseAfterPin, DtmfSeparator, Password, DefaultMaxLength (2 bytes,
//   signed), Name, CommSettings, DtmfPauseAfterDial, ServiceType, AccessList, Id (2 bytes, signed).
// A version-2 record lacks MaxPages; a record of any other version lacks MaxPages and DtmfPauseAfterPin.
// The missing fields keep the entry's defaults.
//
// A text is counted: a 2-byte count n (the text's length plus 1) and n bytes, the text and a zero byte.
// A count above kMaxTextCount is refused, so a stored text has at most 999 bytes. A reader takes the
// bytes up to the first zero byte.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/binary/little_endian.h"
#include "common/services/service_provider_entry.h"

constexpr uint16_t kServiceRecordVersion = 3;
constexpr size_t kMaxTextCount = 1000;

// Reads the fields after the version into `entry`. False when the record is cut short or a count is
// above kMaxTextCount; `entry` may then hold some of the fields.
bool DecodeServiceRecord(binary::ByteReader& in, uint16_t version, ServiceProviderEntry& entry);

// Whether every text of `entry` fits a record (at most kMaxTextCount - 1 bytes).
bool FitsServiceRecord(const ServiceProviderEntry& entry);

// Appends the version-3 record of `entry` (its texts must fit).
void EncodeServiceRecord(const ServiceProviderEntry& entry, binary::ByteWriter& out);
