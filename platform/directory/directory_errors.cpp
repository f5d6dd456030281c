/*
 * Translates LDAP result codes into Win32 codes and HRESULTs through one constant table, and keeps
 * the directory layer's extended error. The two parts are independent: translating a code does not
 * touch the stored error, so whoever wants both has to set the error separately. The stored error
 * is a single slot per thread that lasts until it is overwritten or cleared; reading it does not
 * reset it.
 */
#include "platform/directory/directory_errors.h"

#include <utility>

#include "platform/base/win32_error.h"
#include "platform/directory/directory.h"

namespace qvnx::directory {

namespace {

struct Mapping {
  int ldap;
  uint32_t win32;
};

// The usual LDAP-to-Win32 correspondence; client-side codes are libldap's negative numbers.
constexpr Mapping kMappings[] = {
    {1, ERROR_DS_OPERATIONS_ERROR},
    {2, ERROR_DS_PROTOCOL_ERROR},
    {3, ERROR_DS_TIMELIMIT_EXCEEDED},
    {4, ERROR_DS_SIZELIMIT_EXCEEDED},
    {7, ERROR_DS_AUTH_METHOD_NOT_SUPPORTED},
    {8, ERROR_DS_STRONG_AUTH_REQUIRED},
    {10, ERROR_DS_REFERRAL},
    {11, ERROR_DS_ADMIN_LIMIT_EXCEEDED},
    {12, ERROR_DS_UNAVAILABLE_CRIT_EXTENSION},
    {13, ERROR_DS_CONFIDENTIALITY_REQUIRED},
    {16, ERROR_DS_NO_ATTRIBUTE_OR_VALUE},
    {17, ERROR_DS_ATTRIBUTE_TYPE_UNDEFINED},
    {18, ERROR_DS_INAPPROPRIATE_MATCHING},
    {19, ERROR_DS_CONSTRAINT_VIOLATION},
    {20, ERROR_DS_ATTRIBUTE_OR_VALUE_EXISTS},
    {21, ERROR_DS_INVALID_ATTRIBUTE_SYNTAX},
    {32, ERROR_DS_NO_SUCH_OBJECT},
    {33, ERROR_DS_ALIAS_PROBLEM},
    {34, ERROR_DS_INVALID_DN_SYNTAX},
    {35, ERROR_DS_IS_LEAF},
    {36, ERROR_DS_ALIAS_DEREF_PROBLEM},
    {48, ERROR_DS_INAPPROPRIATE_AUTH},
    {49, ERROR_LOGON_FAILURE},
    {50, ERROR_ACCESS_DENIED},
    {51, ERROR_DS_BUSY},
    {52, ERROR_DS_UNAVAILABLE},
    {53, ERROR_DS_UNWILLING_TO_PERFORM},
    {54, ERROR_DS_LOOP_DETECT},
    {64, ERROR_DS_NAMING_VIOLATION},
    {65, ERROR_DS_OBJ_CLASS_VIOLATION},
    {66, ERROR_DS_CANT_ON_NON_LEAF},
    {67, ERROR_DS_CANT_ON_RDN},
    {68, ERROR_OBJECT_ALREADY_EXISTS},
    {69, ERROR_DS_CANT_MOD_OBJ_CLASS},
    {70, ERROR_DS_OBJECT_RESULTS_TOO_LARGE},
    {71, ERROR_DS_AFFECTS_MULTIPLE_DSAS},
    {80, ERROR_DS_GENERIC_ERROR},
    {-1, ERROR_DS_SERVER_DOWN},
    {-2, ERROR_DS_LOCAL_ERROR},
    {-3, ERROR_DS_ENCODING_ERROR},
    {-4, ERROR_DS_DECODING_ERROR},
    {-5, ERROR_TIMEOUT},
    {-6, ERROR_DS_AUTH_UNKNOWN},
    {-7, ERROR_DS_FILTER_UNKNOWN},
    {-8, ERROR_CANCELLED},
    {-9, ERROR_DS_PARAM_ERROR},
    {-10, ERROR_NOT_ENOUGH_MEMORY},
    {-11, ERROR_CONNECTION_REFUSED},
    {-12, ERROR_DS_NOT_SUPPORTED},
    {-13, ERROR_DS_CONTROL_NOT_FOUND},
    {-14, ERROR_DS_NO_RESULTS_RETURNED},
    {-16, ERROR_DS_CLIENT_LOOP},
    {-17, ERROR_DS_REFERRAL_LIMIT_EXCEEDED},
};

struct ExtendedError {
  uint32_t code = 0;
  std::string text;
};

// One instance per thread, so access needs no lock and an error set on one thread is not visible
// on another.
thread_local ExtendedError t_extended_error;

}  // namespace

// Scans the table from the top. A code with no row, such as -15, gives the same value as code 80,
// so callers cannot tell the two apart.
uint32_t LdapResultToWin32(int ldap_result) {
  // Zero has no row, so without this test success would come out as ERROR_DS_GENERIC_ERROR.
  if (ldap_result == 0) return 0;
  for (const Mapping& m : kMappings) {
    if (m.ldap == ldap_result) return m.win32;
  }
  return ERROR_DS_GENERIC_ERROR;
}

// For example 49 maps to 1326 (0x52E) and becomes 0x8007052E.
HRESULT LdapResultToHResult(int ldap_result) { return HRESULT_FROM_WIN32(LdapResultToWin32(ldap_result)); }

void SetExtendedError(uint32_t code, const std::string& text) {
  t_extended_error.code = code;
  t_extended_error.text = text;
}

void ClearExtendedError() {
  t_extended_error.code = 0;
  t_extended_error.text.clear();
}

// Fills all three outputs even when it returns false; an error stored with code 0 counts as none,
// whatever its text.
bool GetLastExtendedError(uint32_t& code, std::string& text, std::string& provider) {
  code = t_extended_error.code;
  text = t_extended_error.text;
  provider = "LDAP Provider";
  return code != 0;
}

}  // namespace qvnx::directory
