#pragma once
// The error text of a failure code and the report form of directory failures, shared by the
// administration snap-in, the device snap-ins and the import/export utility.
//
// GetErrorText(code): the system's message text of the code (its line break included) + " (0x" + the
// code as "%08x" + ")", or "Error Code %x was returned." when the system has no text for it; then,
// when the calling thread's last directory call left an extended error whose code is not 13 and
// whose text is not empty, "\r\n\r\nExtended Error Data: " + provider + ", " + text. It must be called
// right after the failing call, before any other directory call on the thread. Never empty.
//
// ComposeDirectoryError(code, operation, advice): operation; "  " + GetErrorText(code) when the code is
// not 0; "\r\n\r\n" + advice when there is advice. Texts are taken literally ("%" included).

#include <cstdint>
#include <string>

// The system's message text of `code` (a Win32 code, or an HRESULT; one of the Win32 facility is looked
// up by its low 16 bits) with its ending "\r\n"; false when the system has none.
bool SystemMessageText(uint32_t code, std::string& text);

std::string GetErrorText(uint32_t code);

// `advice` may be null (no advice).
std::string ComposeDirectoryError(uint32_t code, const std::string& operation, const char* advice);

// The advice sentences of the reports.
namespace advice {
inline constexpr const char* kDeviceCannotBeCreated =
    "Please be sure you have sufficient rights to the AD.  As a result of this error, the device cannot be created.";
inline constexpr const char* kContainerNotInExport =
    "Please be sure you have sufficient rights to the AD.  As a result of this error, the distinguished name of "
    "the objects container will not be present in the export file.";
inline constexpr const char* kProviderChangeNotReflected =
    "Please be sure you have sufficient rights to the AD.  As a result of this error, the change to the service "
    "provider will not be reflected in the device's properties.";
inline constexpr const char* kAddressNotCorrect =
    "Please be sure you have sufficient rights to the AD.  As a result of this error, the device's email address "
    "will not be correct and thus cannot be messaged.";
inline constexpr const char* kGatewayCannotBeDisplayed =
    "Please be sure you have sufficient rights to the AD.  As a result of this error, the gateway's properties "
    "cannot be displayed or edited.";
inline constexpr const char* kGatewayCannotBeSaved =
    "Please be sure you have sufficient rights to the AD.  As a result of this error, any changes to the "
    "gateway's properties cannot be saved.";
inline constexpr const char* kDeviceCannotBeDisplayed =
    "Please be sure you have sufficient rights to the AD.  As a result of this error, the device's properties "
    "cannot be displayed.";
inline constexpr const char* kDeviceCannotBeSaved =
    "Please be sure you have sufficient rights to the AD.  As a result of this error, the device's properties "
    "cannot be saved and will not appear the next time the device is administered.";
inline constexpr const char* kProviderListUnavailable =
    "Please be sure you have sufficient rights to the AD.  As a result of this error, the service provider list "
    "will not be available.";
inline constexpr const char* kProviderListUnavailableExchange =
    "Please be sure you have sufficient rights to the AD and the Microsoft Exchange subtree.  As a result of this "
    "error, the service provider list will not be available.";
}  // namespace advice
