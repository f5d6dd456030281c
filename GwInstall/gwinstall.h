#pragma once
// The setup library's exports (libgwinstall.so), called by the installer in this order: the three
// enumerations; RemoveService before InstallService when installing over a connector (so that its
// configuration and address space carry over); InstallService, InstallAddressType, SetShare and
// SetFileAccess; StartGatewayService; UninstInitialize to uninstall. Texts are Windows-1252; output
// buffers are the caller's, of the sizes given.

#include <cstdint>

#define GWINSTALL_EXPORT __attribute__((visibility("default")))

extern "C" {

GWINSTALL_EXPORT int EnumerateFirstOrganization(char* name);  // name: 512 bytes
GWINSTALL_EXPORT int EnumerateNextOrganization(char* name);
GWINSTALL_EXPORT void EnumerateDoneOrganization();
GWINSTALL_EXPORT int EnumerateFirstAdminGroup(const char* organization, char* name);
GWINSTALL_EXPORT int EnumerateNextAdminGroup(char* name);
GWINSTALL_EXPORT void EnumerateDoneAdminGroup();
GWINSTALL_EXPORT int EnumerateFirstRoutingGroup(const char* organization, const char* admin_group, char* name);
GWINSTALL_EXPORT int EnumerateNextRoutingGroup(char* name);
GWINSTALL_EXPORT void EnumerateDoneRoutingGroup();

// Sizes in and out in characters; domain and name buffers of at least 256 bytes.
GWINSTALL_EXPORT int GetUserAndDomainName(uint32_t* domain_size, uint32_t* name_size, char* domain, char* name);
GWINSTALL_EXPORT int StartGatewayService(const char* unused);

GWINSTALL_EXPORT int InstallService(const char* server, const char* organization, const char* admin_group,
                   const char* routing_group, const char* program_directory, const char* account,
                   const char* password, const char* address_type);
GWINSTALL_EXPORT int InstallAddressType(const char* unused, const char* organization, const char* address_type,
                       const char* template_directory);
GWINSTALL_EXPORT int RemoveAddressType(const char* unused, const char* organization, const char* address_type);

GWINSTALL_EXPORT int SetShare(const char* directory, const char* notice_flag);
GWINSTALL_EXPORT uint32_t SetFileAccess(const char* path);
GWINSTALL_EXPORT int ConvertUNCToLocalPath(const char* path, char* out_path);  // out_path: 500 bytes

GWINSTALL_EXPORT int RemoveService(const char* server, const char* service_name, const char* organization,
                  const char* admin_group, const char* routing_group);
GWINSTALL_EXPORT int UninstInitialize(void* owner_window);

// Who answers whether the right Shift key is held (the diagnostic boxes ask at each point). The
// installer's window installs one; without one the key counts as up.
typedef int (*GwRightShiftProbe)();
GWINSTALL_EXPORT void GwSetRightShiftProbe(GwRightShiftProbe probe);
}
