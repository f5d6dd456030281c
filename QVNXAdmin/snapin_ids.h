#pragma once
// Identifiers and resource texts of the administration snap-in library.

#include "common/config/product_names.h"
#include "platform/com/guid.h"

namespace qvnxadmin {

// The snap-in class (makes the component data) and the about class.
inline constexpr CLSID CLSID_Snapin = {0xF4980923, 0xCAB7, 0x43AE, {0x9E, 0xC5, 0x8F, 0x36, 0xF6, 0xA5, 0x4D, 0x96}};
inline constexpr CLSID CLSID_SnapinAbout = {0xFBCA9EDB, 0xC7B2, 0x452A, {0x81, 0xCC, 0xAF, 0xF9, 0x72, 0x9A, 0xA1, 0x99}};
// The node type of a connector node.
inline constexpr GUID NODETYPE_GatewayNode = {0xEFAD29F9, 0xD238, 0x4D17, {0xB3, 0xE5, 0xE4, 0x17, 0x12, 0xEC, 0x1B, 0x69}};
// The extended node: the Exchange System Manager's connectors container.
inline constexpr GUID NODETYPE_ConnectorsContainer = {0xF54E0C72, 0x11FF, 0x11D2, {0x9F, 0x28, 0x00, 0xC0, 0x4F, 0xA3, 0x76, 0x10}};
// The Exchange Queue Viewer snap-in, an extension of the connector node.
inline constexpr CLSID CLSID_QueueViewer = {0xA108966C, 0x944F, 0x11D2, {0x99, 0x41, 0x00, 0xC0, 0x4F, 0x79, 0xF1, 0xC9}};

// String resources.
inline constexpr const char* IDS_DESCRIPTION =
    "Allow management of the Quorvane/ex Text Messaging Connector for Microsoft Exchange Server.";  // 2
inline constexpr const char* IDS_SNAPIN_NAME = "Quorvane/ex Connector Administrator";                 // 3
inline constexpr const char* IDS_EXTENSION_NAME = "Exchange Quorvane/ex Text Messaging Connector";      // 6
inline constexpr const char* IDS_ABOUT_NAME = "Quorvane/ex Connector Administrator Snap-In About";     // 9
inline constexpr const char* IDS_VERSION = product::kSnapinVersion;  // 10
inline constexpr const char* kProviderText = product::kSnapinProvider;

// The service name a connector's cn begins with, and the caption of the snap-in's boxes.
inline constexpr const char* kServiceName = product::kExchangeServiceName;
inline constexpr const char* kAdminCaption = "Quorvane/ex Administrator";

}  // namespace qvnxadmin
