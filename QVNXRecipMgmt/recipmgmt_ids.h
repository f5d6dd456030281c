#pragma once
// Identifiers and resource texts of the recipient management snap-in library.

#include "common/config/product_names.h"
#include "common/snapin/directory_ids.h"
#include "platform/com/guid.h"

namespace qvnxrecipmgmt {

// The snap-in class (makes the component data) and the about class.
inline constexpr CLSID CLSID_Snapin = {0x8F0464D2, 0xA446, 0x41C0, {0xA4, 0x5F, 0xD9, 0xD3, 0x0B, 0x12, 0x93, 0x24}};
inline constexpr CLSID CLSID_SnapinAbout = {0x1776F8B2, 0x54B4, 0x4C3C, {0x9F, 0x99, 0x57, 0xB8, 0xFA, 0x59, 0xCB, 0xF6}};
// The directory classes whose menus and sheets this library extends, and the directory snap-in.
inline constexpr GUID NODETYPE_OrganizationalUnit = {0xBF967AA5, 0x0DE6, 0x11D0, {0xA2, 0x85, 0x00, 0xAA, 0x00, 0x30, 0x49, 0xE2}};
inline constexpr GUID NODETYPE_Container = {0xBF967A8B, 0x0DE6, 0x11D0, {0xA2, 0x85, 0x00, 0xAA, 0x00, 0x30, 0x49, 0xE2}};
using snapin::CLSID_DirectorySnapin;

inline constexpr const char* IDS_DESCRIPTION =
    "Allow creation of the Quorvane/ex Text Messaging Recipients for Microsoft Exchange Server.";  // 2
inline constexpr const char* IDS_SNAPIN_NAME = "Quorvane/ex Text Messaging Recipient Creator";          // 3
inline constexpr const char* IDS_NAME_STRING =
    "Exchange Quorvane/ex Text Messaging Connector Recipient Creator";                                 // 6
inline constexpr const char* IDS_ABOUT_NAME = "Quorvane/ex Text Messaging Recipient Creator Snap-In About";  // 9
inline constexpr const char* IDS_VERSION = product::kSnapinVersion;  // 11
inline constexpr const char* kProviderText = product::kSnapinProvider;
inline constexpr const char* kExtensionName = "Quorvane/ex Pager Recipient Management Extension";

inline constexpr const char* kEventSource = "QVNXRecipMgmt";
inline constexpr const char* kErrorCaption = "Quorvane/ex Pager Manangement";
inline constexpr const char* kPageErrorCaption = "Quorvane/ex Device Manangement";
inline constexpr const char* kLibraryFileUpper = "/LIBQVNXRECIPMGMT.SO";

// The "Text Messaging Device" item of the New menu.
inline constexpr long kNewDeviceCommand = 2;

}  // namespace qvnxrecipmgmt
