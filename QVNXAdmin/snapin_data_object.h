#pragma once
// The snap-in's data object (CDataObject): the cookie of its node and the kind of item the console
// asked about. Only GetDataHere answers (the formats of clipboard_formats.h); the other IDataObject
// methods return E_NOTIMPL.
//
// The frame (reference counting, the table of live data objects, the internal format by which the
// library recognises its own data objects) is common/snapin/data_object.h.

#include "QVNXAdmin/module.h"
#include "common/snapin/clipboard.h"
#include "common/snapin/data_object.h"

namespace qvnxadmin {

class CDelegationBase;

class CDataObject : public snapin::CDataObjectBase<CDataObject> {
 public:
  using CDataObjectBase::CDataObjectBase;

  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
};

// This library's data object behind `data` (null for null, the console's special values and other
// snap-ins' data objects).
CDataObject* ExtractOwnDataObject(IDataObject* data);
// The node behind a data object (null also for a result item's data object or a node that is gone).
CDelegationBase* ExtractNode(IDataObject* data);

// Reads a format of another snap-in's data object (common/snapin/clipboard.h).
using snapin::ExtractClipboardData;

}  // namespace qvnxadmin
