#pragma once
// Identifiers and resource texts of the recipient data snap-in library.

#include "common/config/product_names.h"
#include "common/snapin/directory_ids.h"
#include "platform/com/guid.h"

namespace qvnxrecipdata {

// The snap-in class (makes the property-sheet extension) and the about class.
inline constexpr CLSID CLSID_Snapin = {0xAC9A383E, 0x0365, 0x49A7, {0x8D, 0x5D, 0x49, 0x29, 0xC5, 0xB6, 0x61, 0xC9}};
inline constexpr CLSID CLSID_SnapinAbout = {0xE3EFC4AB, 0xC536, 0x476E, {0x81, 0xEE, 0x20, 0x3E, 0x97, 0x5B, 0x13, 0xFF}};
// The directory's contact class, whose sheets this library extends, and the directory snap-in.
inline constexpr GUID NODETYPE_Contact = {0x5CB41ED0, 0x0E4C, 0x11D0, {0xA2, 0x86, 0x00, 0xAA, 0x00, 0x30, 0x49, 0xE2}};
using snapin::CLSID_DirectorySnapin;

inline constexpr const char* IDS_DESCRIPTION =
    "Allow management of the Quorvane/ex Text Messaging Recipients for Microsoft Exchange Server.";  // 2
inline constexpr const char* IDS_SNAPIN_NAME = "Quorvane/ex Text Messaging Recipient Administrator";        // 3
inline constexpr const char* IDS_NAME_STRING =
    "Exchange Quorvane/ex Text Messaging Connector Recipient Administrator";                              // 6
inline constexpr const char* IDS_ABOUT_NAME = "Quorvane/ex Text Messaging Recipient Administrator Snap-In About";  // 9
inline constexpr const char* IDS_VERSION = product::kSnapinVersion;  // 11
inline constexpr const char* kProviderText = product::kSnapinProvider;
inline constexpr const char* kExtensionName = "Quorvane/ex Text Messaging Device Extension";

inline constexpr const char* kEventSource = "QVNXRecipData";
inline constexpr const char* kErrorCaption = "Quorvane/ex Text Messaging Device Management";
// The library's file name as the help path looks for it (upper case).
inline constexpr const char* kLibraryFileUpper = "/LIBQVNXRECIPDATA.SO";

}  // namespace qvnxrecipdata
