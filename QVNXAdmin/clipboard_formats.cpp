/*
 * Registers the names under which the snap-in and the console exchange data, and keeps the
 * resulting numbers in one constant table that Formats hands out by reference. Registration runs
 * during static initialization, so another file's static initializer must not call Formats: the
 * order between files is not fixed.
 */
#include "QVNXAdmin/clipboard_formats.h"

#include "platform/console/runtime/console_runtime.h"

namespace qvnxadmin {

namespace {

CLIPFORMAT Register(const char* name) { return static_cast<CLIPFORMAT>(RegisterClipboardFormatA(name)); }

ClipboardFormats RegisterAll() {
  // The values are matched to the fields of ClipboardFormats by position alone, so a new format
  // needs its entry at the same place in both lists.
  return ClipboardFormats{Register("CCF_DISPLAY_NAME"),
                          Register("CCF_NODETYPE"),
                          Register("CCF_SZNODETYPE"),
                          Register("CCF_SNAPIN_CLASSID"),
                          Register("{3ca6c44f-5c1c-4038-9939-ba346ef4cc31}"),
                          Register("ISM_SNAPIN_SERVICE"),
                          Register("ISM_SNAPIN_MACHINE_NAME"),
                          Register("ISM_SNAPIN_INSTANCE"),
                          Register("CF_EXCHANGE_ADMIN_OBJECT_VERSION"),
                          Register("CF_EXCHANGE_ADMIN_DN"),
                          Register("CF_EXCHANGE_ADMIN_DC_NAME")};
}

// Registered at load time.
const ClipboardFormats g_formats = RegisterAll();

}  // namespace

const ClipboardFormats& Formats() { return g_formats; }

}  // namespace qvnxadmin
