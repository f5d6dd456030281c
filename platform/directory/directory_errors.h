#pragma once
// Result codes of the directory layer. The ADSI-style codes are the values the callers compare
// with; server results are LDAP result codes mapped to Win32 codes and carried as HRESULTs of the
// Win32 facility, so that a facility test (HRESULT_FACILITY == FACILITY_WIN32) holds for them.

#include <cstdint>
#include <string>

#include "platform/base/hresult.h"

namespace qvnx::directory {

constexpr HRESULT E_ADS_BAD_PATHNAME = MakeHResult(0x80005000);
constexpr HRESULT E_ADS_PROPERTY_NOT_SET = MakeHResult(0x80005005);
constexpr HRESULT E_ADS_BAD_PARAMETER = MakeHResult(0x80005008);
constexpr HRESULT E_ADS_CANT_CONVERT_DATATYPE = MakeHResult(0x8000500C);
constexpr HRESULT E_ADS_PROPERTY_NOT_FOUND = MakeHResult(0x8000500D);
constexpr HRESULT E_ADS_OBJECT_EXISTS = MakeHResult(0x8000500E);
constexpr HRESULT E_ADS_COLUMN_NOT_SET = MakeHResult(0x80005010);
constexpr HRESULT S_ADS_NOMORE_ROWS = MakeHResult(0x00005012);
constexpr HRESULT E_ADS_INVALID_FILTER = MakeHResult(0x80005014);

// Win32 codes of directory failures (the low 16 bits of the mapped HRESULTs).
constexpr uint32_t ERROR_LOGON_FAILURE = 1326;
constexpr uint32_t ERROR_CONNECTION_REFUSED = 1225;
constexpr uint32_t ERROR_OBJECT_ALREADY_EXISTS = 5010;
constexpr uint32_t ERROR_DS_NO_ATTRIBUTE_OR_VALUE = 8202;
constexpr uint32_t ERROR_DS_INVALID_ATTRIBUTE_SYNTAX = 8203;
constexpr uint32_t ERROR_DS_ATTRIBUTE_TYPE_UNDEFINED = 8204;
constexpr uint32_t ERROR_DS_ATTRIBUTE_OR_VALUE_EXISTS = 8205;
constexpr uint32_t ERROR_DS_BUSY = 8206;
constexpr uint32_t ERROR_DS_UNAVAILABLE = 8207;
constexpr uint32_t ERROR_DS_OBJ_CLASS_VIOLATION = 8212;
constexpr uint32_t ERROR_DS_CANT_ON_NON_LEAF = 8213;
constexpr uint32_t ERROR_DS_CANT_ON_RDN = 8214;
constexpr uint32_t ERROR_DS_CANT_MOD_OBJ_CLASS = 8215;
constexpr uint32_t ERROR_DS_OPERATIONS_ERROR = 8224;
constexpr uint32_t ERROR_DS_PROTOCOL_ERROR = 8225;
constexpr uint32_t ERROR_DS_TIMELIMIT_EXCEEDED = 8226;
constexpr uint32_t ERROR_DS_SIZELIMIT_EXCEEDED = 8227;
constexpr uint32_t ERROR_DS_ADMIN_LIMIT_EXCEEDED = 8228;
constexpr uint32_t ERROR_DS_AUTH_METHOD_NOT_SUPPORTED = 8231;
constexpr uint32_t ERROR_DS_STRONG_AUTH_REQUIRED = 8232;
constexpr uint32_t ERROR_DS_INAPPROPRIATE_AUTH = 8233;
constexpr uint32_t ERROR_DS_AUTH_UNKNOWN = 8234;
constexpr uint32_t ERROR_DS_REFERRAL = 8235;
constexpr uint32_t ERROR_DS_UNAVAILABLE_CRIT_EXTENSION = 8236;
constexpr uint32_t ERROR_DS_CONFIDENTIALITY_REQUIRED = 8237;
constexpr uint32_t ERROR_DS_INAPPROPRIATE_MATCHING = 8238;
constexpr uint32_t ERROR_DS_CONSTRAINT_VIOLATION = 8239;
constexpr uint32_t ERROR_DS_NO_SUCH_OBJECT = 8240;
constexpr uint32_t ERROR_DS_ALIAS_PROBLEM = 8241;
constexpr uint32_t ERROR_DS_INVALID_DN_SYNTAX = 8242;
constexpr uint32_t ERROR_DS_IS_LEAF = 8243;
constexpr uint32_t ERROR_DS_ALIAS_DEREF_PROBLEM = 8244;
constexpr uint32_t ERROR_DS_UNWILLING_TO_PERFORM = 8245;
constexpr uint32_t ERROR_DS_LOOP_DETECT = 8246;
constexpr uint32_t ERROR_DS_NAMING_VIOLATION = 8247;
constexpr uint32_t ERROR_DS_OBJECT_RESULTS_TOO_LARGE = 8248;
constexpr uint32_t ERROR_DS_AFFECTS_MULTIPLE_DSAS = 8249;
constexpr uint32_t ERROR_DS_SERVER_DOWN = 8250;
constexpr uint32_t ERROR_DS_LOCAL_ERROR = 8251;
constexpr uint32_t ERROR_DS_ENCODING_ERROR = 8252;
constexpr uint32_t ERROR_DS_DECODING_ERROR = 8253;
constexpr uint32_t ERROR_DS_FILTER_UNKNOWN = 8254;
constexpr uint32_t ERROR_DS_PARAM_ERROR = 8255;
constexpr uint32_t ERROR_DS_NOT_SUPPORTED = 8256;
constexpr uint32_t ERROR_DS_NO_RESULTS_RETURNED = 8257;
constexpr uint32_t ERROR_DS_CONTROL_NOT_FOUND = 8258;
constexpr uint32_t ERROR_DS_CLIENT_LOOP = 8259;
constexpr uint32_t ERROR_DS_REFERRAL_LIMIT_EXCEEDED = 8260;
constexpr uint32_t ERROR_DS_GENERIC_ERROR = 8341;

// LDAP result codes as they come from the server (RFC 4511) or from libldap's client side (the
// negative ones); the in-memory directory produces the same codes.
namespace ldap_rc {
constexpr int kSuccess = 0;
constexpr int kNoSuchAttribute = 16;
constexpr int kUndefinedType = 17;
constexpr int kConstraintViolation = 19;
constexpr int kAttributeOrValueExists = 20;
constexpr int kInvalidSyntax = 21;
constexpr int kNoSuchObject = 32;
constexpr int kInvalidDnSyntax = 34;
constexpr int kInvalidCredentials = 49;
constexpr int kInsufficientAccess = 50;
constexpr int kUnwillingToPerform = 53;
constexpr int kNamingViolation = 64;
constexpr int kObjectClassViolation = 65;
constexpr int kNotAllowedOnNonLeaf = 66;
constexpr int kAlreadyExists = 68;
constexpr int kOther = 80;
constexpr int kServerDown = -1;
constexpr int kConnectError = -11;
}  // namespace ldap_rc

// The Win32 code of an LDAP result code (0 for success; ERROR_DS_GENERIC_ERROR for unknown codes).
uint32_t LdapResultToWin32(int ldap_result);
// The same as an HRESULT of the Win32 facility (S_OK for success).
HRESULT LdapResultToHResult(int ldap_result);

// Sets / clears the calling thread's extended error (see GetLastExtendedError in directory.h).
void SetExtendedError(uint32_t code, const std::string& text);
void ClearExtendedError();

}  // namespace qvnx::directory
