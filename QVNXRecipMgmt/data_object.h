#pragma once
// The snap-in's data object (CDataObject). The library makes no nodes, so it answers only the snap-in
// class ("CCF_SNAPIN_CLASSID") and the internal format (its id in the table of live data objects and
// this library's tag, common/snapin/data_object.h), by which the library knows its own data objects;
// every other format gives DV_E_FORMATETC.

#include "common/snapin/data_object.h"

namespace qvnxrecipmgmt {

class CDataObject : public snapin::CDataObjectBase<CDataObject> {
 public:
  using CDataObjectBase::CDataObjectBase;

  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
};

// This library's data object behind `data`, or null.
CDataObject* ExtractOwnDataObject(IDataObject* data);

}  // namespace qvnxrecipmgmt
