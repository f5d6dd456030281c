#pragma once
// The one form in which the administration tools report a directory or system failure: what was
// being done, the error text of the failing call's code, and a sentence of advice. The snap-ins show
// the message in a box, the import/export utility prints it; all compose it here.
//
// The extended error read by GetErrorText belongs to the calling thread and is that of its last
// directory call, so a message must be composed right after the failing call. Plain functions; safe
// on any thread.

#include <cstdint>
#include <string>

// The error text of a code: the system's message text for it (ended by CR LF) followed by
// " (0x%08x)", or "Error Code %x was returned." for a code without one; then, when the calling thread
// holds a directory extended error whose code is not 13 and whose text is not empty,
// "\r\n\r\nExtended Error Data: " + provider + ", " + text. Never empty.
std::string GetErrorText(uint32_t code);

// The system's message text of a code (a Win32 code, or an HRESULT of the Win32 facility or one of the
// few general HRESULTs the tools meet), ended by CR LF; "" when there is none.
std::string SystemMessageText(uint32_t code);

// The full message: `text`; when `code` is not 0, two blanks and GetErrorText(code); when `advice` is
// not empty, "\r\n\r\n" and the advice.
std::string ComposeDirectoryError(uint32_t code, const std::string& text, const std::string& advice);

// Advice sentences of the device tools.
inline constexpr const char* kAdviceDeviceNotCreated =
    "Please be sure you have sufficient rights to the AD.  As a result of this error, the device cannot be "
    "created.";
inline constexpr const char* kAdviceContainerNotExported =
    "Please be sure you have sufficient rights to the AD.  As a result of this error, the distinguished name "
    "of the objects container will not be present in the export file.";
inline constexpr const char* kAdviceProviderChangeLost =
    "Please be sure you have sufficient rights to the AD.  As a result of this error, the change to the "
    "service provider will not be reflected in the device's properties.";
