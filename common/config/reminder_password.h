#pragma once
// The protected form of the reminder account's password in the ConnectorConfig text. The text can be
// read by everyone who can read the connector object, so the password is stored encrypted:
//
//   "{QVNX-AES-GCM}" + base64(nonce[12] || ciphertext || tag[16])
//
// AES-256-GCM under a 32-byte key kept in the key file $QVNX_ROOT/keys/reminders.key: mode 0600 in a
// 0700 directory, owned by the account that created it (the service's account when the service starts
// first). The key file is made on first use by a writer (or by the service at start), with random bytes;
// a key file that others than its owner may read, or that is not a plain file of 32 bytes, is refused.
// A writer on this machine (the administration snap-in, the setup library) and the service use the same
// key; a value written under another key cannot be decrypted and is reported as such.
//
// A stored value without the marker is the plain password that older writers stored; it is returned as
// it stands.
//
// Results are HRESULTs: S_OK; E_ACCESSDENIED when the key file cannot be read or created or has loose
// permissions; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when there is no key to decrypt with;
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a damaged value, a bad key file or a value protected under
// another key. On failure the output is empty. Nothing here traces or logs; the password never leaves
// the caller's buffers.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/hresult.h"

namespace config {

inline constexpr std::string_view kProtectedPasswordMarker = "{QVNX-AES-GCM}";

// Whether a stored value is in the protected form (begins with the marker).
bool IsProtectedPassword(std::string_view stored);

// $QVNX_ROOT/keys/reminders.key.
std::filesystem::path ReminderKeyPath();

// Creates the key file when it is missing. S_OK when a usable key file exists afterwards.
HRESULT EnsureReminderKey();

// The protected form of `plain` (creating the key file when missing). An empty password stays empty.
HRESULT ProtectReminderPassword(std::string_view plain, std::string& stored);

// The password of a stored value: decrypted when protected, else the value itself.
HRESULT UnprotectReminderPassword(std::string_view stored, std::string& plain);

}  // namespace config
