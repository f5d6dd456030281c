/*
 * Builds the text that reports a failure code, from constant tables of messages held here and not
 * from the operating system. ComposeDirectoryError joins the operation, the error text and the
 * advice; for the error text it calls GetErrorText, which takes the message from SystemMessageText
 * and adds the thread's extended directory error. SystemMessageText picks the table by the form of
 * the code, and Find searches it. The only changing state read is that extended error, so the
 * moment of the call matters while the tables can be read from any thread.
 */
#include "common/errors/error_text.h"

#include <iterator>

#include "platform/base/hresult.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/directory/directory.h"
#include "platform/directory/directory_errors.h"

namespace {

namespace dir = qvnx::directory;

// One table row. The text carries no line break, because SystemMessageText adds it to whatever it
// finds.
struct SystemMessage {
  uint32_t code;
  const char* text;
};

// Message texts of the Win32 codes that the directory layer, the share layer and the files of the
// tools produce.
constexpr SystemMessage kWin32Messages[] = {
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
    {ERROR_BAD_NETPATH, "The network path was not found."},
    {ERROR_BAD_NET_NAME, "The network name cannot be found."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_CANCELLED, "The operation was canceled by the user."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {1060, "The specified service does not exist as an installed service."},
    {1062, "The service has not been started."},
    {1722, "The RPC server is unavailable."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {dir::ERROR_CONNECTION_REFUSED, "The remote computer refused the network connection."},
    {dir::ERROR_LOGON_FAILURE, "Logon failure: unknown user name or bad password."},
    {dir::ERROR_OBJECT_ALREADY_EXISTS, "The object already exists."},
    {dir::ERROR_DS_NO_ATTRIBUTE_OR_VALUE, "The specified directory service attribute or value does not exist."},
    {dir::ERROR_DS_INVALID_ATTRIBUTE_SYNTAX, "The attribute syntax specified to the directory service is invalid."},
    {dir::ERROR_DS_ATTRIBUTE_TYPE_UNDEFINED, "The attribute type specified to the directory service is not defined."},
    {dir::ERROR_DS_ATTRIBUTE_OR_VALUE_EXISTS, "The specified directory service attribute or value already exists."},
    {dir::ERROR_DS_BUSY, "The directory service is busy."},
    {dir::ERROR_DS_UNAVAILABLE, "The directory service is unavailable."},
    {dir::ERROR_DS_OBJ_CLASS_VIOLATION,
     "The requested operation did not satisfy one or more constraints associated with the class of the object."},
    {dir::ERROR_DS_CANT_ON_NON_LEAF, "The directory service can perform the requested operation only on a leaf object."},
    {dir::ERROR_DS_CANT_ON_RDN, "The directory service cannot perform the requested operation on the RDN attribute of an object."},
    {dir::ERROR_DS_CANT_MOD_OBJ_CLASS, "The directory service detected an attempt to modify the object class of an object."},
    {dir::ERROR_DS_OPERATIONS_ERROR, "An operations error occurred."},
    {dir::ERROR_DS_PROTOCOL_ERROR, "A protocol error occurred."},
    {dir::ERROR_DS_TIMELIMIT_EXCEEDED, "The time limit for this request was exceeded."},
    {dir::ERROR_DS_SIZELIMIT_EXCEEDED, "The size limit for this request was exceeded."},
    {dir::ERROR_DS_ADMIN_LIMIT_EXCEEDED, "The administrative limit for this request was exceeded."},
    {dir::ERROR_DS_AUTH_METHOD_NOT_SUPPORTED, "The authentication method is not supported."},
    {dir::ERROR_DS_STRONG_AUTH_REQUIRED, "Strong authentication is required for this operation."},
    {dir::ERROR_DS_INAPPROPRIATE_AUTH, "Inappropriate authentication."},
    {dir::ERROR_DS_AUTH_UNKNOWN, "The authentication mechanism is unknown."},
    {dir::ERROR_DS_REFERRAL, "A referral was returned from the server."},
    {dir::ERROR_DS_UNAVAILABLE_CRIT_EXTENSION, "The server does not support the requested critical extension."},
    {dir::ERROR_DS_CONFIDENTIALITY_REQUIRED, "This request requires a secure connection."},
    {dir::ERROR_DS_INAPPROPRIATE_MATCHING, "Inappropriate matching."},
    {dir::ERROR_DS_CONSTRAINT_VIOLATION, "A constraint violation occurred."},
    {dir::ERROR_DS_NO_SUCH_OBJECT, "There is no such object on the server."},
    {dir::ERROR_DS_ALIAS_PROBLEM, "There is an alias problem."},
    {dir::ERROR_DS_INVALID_DN_SYNTAX, "An invalid dn syntax has been specified."},
    {dir::ERROR_DS_IS_LEAF, "The object is a leaf object."},
    {dir::ERROR_DS_ALIAS_DEREF_PROBLEM, "There is an alias dereferencing problem."},
    {dir::ERROR_DS_UNWILLING_TO_PERFORM, "The server is unwilling to process the request."},
    {dir::ERROR_DS_LOOP_DETECT, "A loop has been detected."},
    {dir::ERROR_DS_NAMING_VIOLATION, "There is a naming violation."},
    {dir::ERROR_DS_OBJECT_RESULTS_TOO_LARGE, "The result set is too large."},
    {dir::ERROR_DS_AFFECTS_MULTIPLE_DSAS, "The operation affects multiple DSAs."},
    {dir::ERROR_DS_SERVER_DOWN, "The server is not operational."},
    {dir::ERROR_DS_LOCAL_ERROR, "A local error has occurred."},
    {dir::ERROR_DS_ENCODING_ERROR, "An encoding error has occurred."},
    {dir::ERROR_DS_DECODING_ERROR, "A decoding error has occurred."},
    {dir::ERROR_DS_FILTER_UNKNOWN, "The search filter cannot be recognized."},
    {dir::ERROR_DS_PARAM_ERROR, "One or more parameters are illegal."},
    {dir::ERROR_DS_NOT_SUPPORTED, "The specified method is not supported."},
    {dir::ERROR_DS_NO_RESULTS_RETURNED, "No results were returned."},
    {dir::ERROR_DS_CONTROL_NOT_FOUND, "The specified control is not supported by the server."},
    {dir::ERROR_DS_CLIENT_LOOP, "A referral loop was detected by the client."},
    {dir::ERROR_DS_REFERRAL_LIMIT_EXCEEDED, "The preset referral limit was exceeded."},
    {dir::ERROR_DS_GENERIC_ERROR, "A directory service error has occurred."},
};

// General HRESULTs outside the Win32 facility that have a system message.
constexpr SystemMessage kHResultMessages[] = {
    {0x80004001, "Not implemented"},
    {0x80004002, "No such interface supported"},
    {0x80004003, "Invalid pointer"},
    {0x80004004, "Operation aborted"},
    {0x80004005, "Unspecified error"},
    {0x8000FFFF, "Catastrophic failure"},
};

// Plain search from the front, so the rows need no order, and if a code stood twice the first row
// would win. Null means that the table has no such code.
const char* Find(const SystemMessage* table, size_t count, uint32_t code) {
  for (size_t i = 0; i < count; ++i) {
    if (table[i].code == code) return table[i].text;
  }
  return nullptr;
}

}  // namespace

// The form of the code selects the table. 5 is looked up as a Win32 code directly; 0x80072030 is a
// failure of the Win32 facility, so its low 16 bits, 0x2030 or 8240, are looked up in the same
// table; 0x80004005 belongs to another facility and is looked up whole among the general HRESULTs.
bool SystemMessageText(uint32_t code, std::string& text) {
  const char* found = nullptr;
  // A plain Win32 code fits in 16 bits, while a failure HRESULT has its top bit set and cannot
  // fall in this range.
  if (code <= 0xFFFF) {
    found = Find(kWin32Messages, std::size(kWin32Messages), code);
  } else if (HRESULT_FACILITY(static_cast<HRESULT>(code)) == FACILITY_WIN32 && (code & 0x80000000u) != 0) {
    // The table holds bare Win32 codes, so the severity and facility bits have to be removed
    // before the search.
    found = Find(kWin32Messages, std::size(kWin32Messages), HRESULT_CODE(static_cast<HRESULT>(code)));
  } else {
    // Also reached by a value with the Win32 facility but without the top bit, such as 0x00070005,
    // which finds nothing here.
    found = Find(kHResultMessages, std::size(kHResultMessages), code);
  }
  // `text` is not touched in this case, so a caller must look at the result before using it.
  if (found == nullptr) return false;
  text = std::string(found) + "\r\n";
  return true;
}

std::string GetErrorText(uint32_t code) {
  std::string system_text;
  // The message already ends in a line break, so the code in parentheses starts the next line: 5
  // gives "Access is denied.", the break and " (0x00000005)". The fallback has neither "0x" nor
  // padding: 0x8000500D gives "Error Code 8000500d was returned."
  std::string out = SystemMessageText(code, system_text)
                        ? system_text + " (0x" + qvnx::base::Format("%08x", code) + ")"
                        : qvnx::base::Format("Error Code %x was returned.", code);
  // Nothing ties the extended error to `code`. Whatever the thread holds at this moment is
  // appended, even when `code` comes from a call that was not a directory call.
  uint32_t extended = 0;
  // The lookup fills the text before the provider, but the message puts the provider first; both
  // are strings, so a swap would still compile.
  std::string text, provider;
  if (qvnx::directory::GetLastExtendedError(extended, text, provider) && extended != 13 && !text.empty()) {
    out += "\r\n\r\nExtended Error Data: " + provider + ", " + text;
  }
  return out;
}

// The parts are joined by concatenation and never pass through Format, so a "%" in the operation
// or the advice stays as it is.
std::string ComposeDirectoryError(uint32_t code, const std::string& operation, const char* advice) {
  std::string message = operation;
  // A code of 0 skips GetErrorText altogether, so an extended error held by the thread does not
  // appear in the message either.
  if (code != 0) message += "  " + GetErrorText(code);
  // Null has to be ruled out before the text is appended. The std::string is needed as well, since
  // two character pointers cannot be added.
  if (advice != nullptr) message += std::string("\r\n\r\n") + advice;
  return message;
}
