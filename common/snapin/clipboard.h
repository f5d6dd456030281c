#pragma once
// Reading clipboard formats from data objects of other snap-ins and of the console.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/data_object.h"
#include "platform/console/ds_object_names.h"

namespace snapin {

// Reads `format` into a zero-filled block of `size` bytes (GetDataHere) and copies the block out.
// E_OUTOFMEMORY when the block cannot be made, else GetDataHere's answer.
[[nodiscard]] HRESULT ExtractClipboardData(IDataObject* data, CLIPFORMAT format, size_t size, std::vector<uint8_t>& out);

// The first object of the data object's "DsObjectNames" (GetData, global memory, content aspect,
// index -1; the medium is released). False when the data object does not answer or names no object.
bool ReadFirstDsObject(IDataObject* data, qvnx::console::DsObject& first);

}  // namespace snapin
