#pragma once
// The clipboard formats of the snap-in's data objects, registered by name when the library is loaded
// (before any object exists) and kept for its life.

#include "platform/console/data_object.h"

namespace qvnxadmin {

struct ClipboardFormats {
  CLIPFORMAT display_name;    // "CCF_DISPLAY_NAME"
  CLIPFORMAT node_type;       // "CCF_NODETYPE"
  CLIPFORMAT sz_node_type;    // "CCF_SZNODETYPE"
  CLIPFORMAT snapin_classid;  // "CCF_SNAPIN_CLASSID"
  CLIPFORMAT internal;        // SnapinInternalFormat "{3ca6c44f-5c1c-4038-9939-ba346ef4cc31}"
  CLIPFORMAT ism_service;     // "ISM_SNAPIN_SERVICE"
  CLIPFORMAT ism_machine;     // "ISM_SNAPIN_MACHINE_NAME"
  CLIPFORMAT ism_instance;    // "ISM_SNAPIN_INSTANCE"
  CLIPFORMAT object_version;  // "CF_EXCHANGE_ADMIN_OBJECT_VERSION"
  CLIPFORMAT admin_dn;        // "CF_EXCHANGE_ADMIN_DN"
  CLIPFORMAT admin_dc_name;   // "CF_EXCHANGE_ADMIN_DC_NAME"
};

const ClipboardFormats& Formats();

}  // namespace qvnxadmin
