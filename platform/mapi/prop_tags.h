/*
 * Declares the property tags as typed constants by expanding one X-macro, and declares the two
 * lookups between tags and names. A tag is a 32-bit number: the upper 16 bits are the property's
 * identifier, the lower 16 bits its type. PR_SUBJECT, 0x0037001E, is thus identifier 0x0037 with
 * type 0x001E, an 8-bit string. Both halves matter to callers: FindProp compares identifier and
 * type, unless asked for PT_UNSPECIFIED, while SetProp and RemoveProp go by the identifier alone.
 * The list macro stays defined for includers, since the name table expands it again in its own
 * source file.
 */
#pragma once
// Property tags used by the gateway and its store, numbered as in the public MAPI headers. The list is
// written once; the constants and the name table of PropTagName come from it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/mapi/mapi_types.h"

// X is called once per entry with a name and a value and nothing is put between the calls, so X
// must bring its own separator: a comma in the name table, a semicolon in the constants. Group
// headings must be block comments, because after line splicing a // comment would swallow the
// entries that follow. Keep identifiers unique, not just whole tags: SetProp replaces by
// identifier, so 0x0037001E and 0x00370102 would overwrite each other in a property list. The
// types used are 0x0003 long, 0x000B boolean, 0x000D object, 0x001E string, 0x0040 time, 0x0102
// binary and 0x101E multi-valued string.
#define QVNX_MAPI_PROP_TAGS(X)                                      \
  /* message content */                                             \
  X(PR_MESSAGE_CLASS, 0x001A001E)                                   \
  X(PR_SUBJECT, 0x0037001E)                                         \
  X(PR_SUBJECT_PREFIX, 0x003D001E)                                  \
  X(PR_NORMALIZED_SUBJECT, 0x0E1D001E)                              \
  X(PR_BODY, 0x1000001E)                                            \
  X(PR_CLIENT_SUBMIT_TIME, 0x00390040)                              \
  X(PR_MESSAGE_SUBMISSION_ID, 0x00470102)                           \
  X(PR_MESSAGE_FLAGS, 0x0E070003)                                   \
  X(PR_PRIORITY, 0x00260003)                                        \
  X(PR_IMPORTANCE, 0x00170003)                                      \
  X(PR_DELETE_AFTER_SUBMIT, 0x0E01000B)                             \
  X(PR_CONTENT_RETURN_REQUESTED, 0x000A000B)                        \
  X(PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, 0x0023000B)            \
  X(PR_ORIGINATOR_NON_DELIVERY_REPORT_REQUESTED, 0x0C08000B)        \
  X(PR_READ_RECEIPT_REQUESTED, 0x0029000B)                          \
  X(PR_NON_RECEIPT_NOTIFICATION_REQUESTED, 0x0C06000B)              \
  X(PR_REPLY_RECIPIENT_ENTRIES, 0x004F0102)                         \
  X(PR_REPLY_RECIPIENT_NAMES, 0x0050001E)                           \
  /* originators */                                                 \
  X(PR_SENDER_NAME, 0x0C1A001E)                                     \
  X(PR_SENDER_ADDRTYPE, 0x0C1E001E)                                 \
  X(PR_SENDER_EMAIL_ADDRESS, 0x0C1F001E)                            \
  X(PR_SENDER_SEARCH_KEY, 0x0C1D0102)                               \
  X(PR_SENDER_ENTRYID, 0x0C190102)                                  \
  X(PR_SENT_REPRESENTING_NAME, 0x0042001E)                          \
  X(PR_SENT_REPRESENTING_ADDRTYPE, 0x0064001E)                      \
  X(PR_SENT_REPRESENTING_EMAIL_ADDRESS, 0x0065001E)                 \
  X(PR_SENT_REPRESENTING_SEARCH_KEY, 0x003B0102)                    \
  X(PR_SENT_REPRESENTING_ENTRYID, 0x00410102)                       \
  X(PR_ORIGINAL_SENDER_NAME, 0x005A001E)                            \
  X(PR_ORIGINAL_SENDER_ADDRTYPE, 0x0066001E)                        \
  X(PR_ORIGINAL_SENDER_EMAIL_ADDRESS, 0x0067001E)                   \
  X(PR_ORIGINAL_SENDER_SEARCH_KEY, 0x005C0102)                      \
  X(PR_ORIGINAL_SENDER_ENTRYID, 0x005B0102)                         \
  X(PR_ORIGINAL_SENT_REPRESENTING_NAME, 0x005D001E)                 \
  X(PR_ORIGINAL_SENT_REPRESENTING_ADDRTYPE, 0x0068001E)             \
  X(PR_ORIGINAL_SENT_REPRESENTING_EMAIL_ADDRESS, 0x0069001E)        \
  X(PR_ORIGINAL_SENT_REPRESENTING_SEARCH_KEY, 0x005F0102)           \
  X(PR_ORIGINAL_SENT_REPRESENTING_ENTRYID, 0x005E0102)              \
  X(PR_RECEIVED_BY_NAME, 0x0040001E)                                \
  X(PR_RECEIVED_BY_SEARCH_KEY, 0x00510102)                          \
  X(PR_RECEIVED_BY_ENTRYID, 0x003F0102)                             \
  X(PR_RCVD_REPRESENTING_NAME, 0x0044001E)                          \
  X(PR_RCVD_REPRESENTING_SEARCH_KEY, 0x00520102)                    \
  X(PR_RCVD_REPRESENTING_ENTRYID, 0x00430102)                       \
  X(PR_ORIGINAL_AUTHOR_NAME, 0x004D001E)                            \
  X(PR_ORIGINAL_AUTHOR_ADDRTYPE, 0x0079001E)                        \
  X(PR_ORIGINAL_AUTHOR_EMAIL_ADDRESS, 0x007A001E)                   \
  X(PR_ORIGINAL_AUTHOR_SEARCH_KEY, 0x00560102)                      \
  X(PR_ORIGINAL_AUTHOR_ENTRYID, 0x004C0102)                         \
  X(PR_REPORT_NAME, 0x003A001E)                                     \
  X(PR_REPORT_SEARCH_KEY, 0x00540102)                               \
  X(PR_REPORT_ENTRYID, 0x00450102)                                  \
  X(PR_READ_RECEIPT_SEARCH_KEY, 0x00530102)                         \
  X(PR_READ_RECEIPT_ENTRYID, 0x00460102)                            \
  X(PR_ORIGINATOR_NAME, 0x665B001E)                                 \
  X(PR_ORIGINATOR_ADDR, 0x665C001E)                                 \
  X(PR_ORIGINATOR_ADDRTYPE, 0x665D001E)                             \
  X(PR_ORIGINATOR_ENTRYID, 0x665E0102)                              \
  X(PR_REPORT_DESTINATION_NAME, 0x6664001E)                         \
  X(PR_REPORT_DESTINATION_ENTRYID, 0x66650102)                      \
  X(PR_CREATOR_NAME, 0x3FF8001E)                                    \
  X(PR_CREATOR_ENTRYID, 0x3FF90102)                                 \
  X(PR_LAST_MODIFIER_NAME, 0x3FFA001E)                              \
  X(PR_LAST_MODIFIER_ENTRYID, 0x3FFB0102)                           \
  /* reports */                                                     \
  X(PR_MTS_SUBJECT_ID, 0x66630102)                                  \
  X(PR_NDR_REASON_CODE, 0x0C040003)                                 \
  X(PR_NDR_DIAG_CODE, 0x0C050003)                                   \
  X(PR_REPORT_TIME, 0x00320040)                                     \
  X(PR_REPORT_TEXT, 0x1001001E)                                     \
  X(PR_DELIVER_TIME, 0x00100040)                                    \
  X(PR_SUPPLEMENTARY_INFO, 0x0C1B001E)                              \
  /* recipients and address entries */                              \
  X(PR_ROWID, 0x30000003)                                           \
  X(PR_DISPLAY_NAME, 0x3001001E)                                    \
  X(PR_ADDRTYPE, 0x3002001E)                                        \
  X(PR_EMAIL_ADDRESS, 0x3003001E)                                   \
  X(PR_SEARCH_KEY, 0x300B0102)                                      \
  X(PR_ENTRYID, 0x0FFF0102)                                         \
  X(PR_RECIPIENT_TYPE, 0x0C150003)                                  \
  X(PR_RECIPIENT_NUMBER, 0x66620003)                                \
  X(PR_RESPONSIBILITY, 0x0E0F000B)                                  \
  X(PR_SEND_RICH_INFO, 0x3A40000B)                                  \
  X(PR_ORIGINAL_DISPLAY_NAME, 0x3A13001E)                           \
  X(PR_ORIGINAL_ENTRYID, 0x3A120102)                                \
  X(PR_EMS_AB_PROXY_ADDRESSES, 0x800F101E)                          \
  X(PR_SMTP_ADDRESS, 0x39FE001E)                                    \
  X(PR_ACCOUNT, 0x3A00001E)                                         \
  X(PR_OBJECT_TYPE, 0x0FFE0003)                                     \
  X(PR_DISPLAY_TYPE, 0x39000003)                                    \
  /* attachments */                                                 \
  X(PR_ATTACH_NUM, 0x0E210003)                                      \
  X(PR_ATTACH_METHOD, 0x37050003)                                   \
  X(PR_ATTACH_DATA_OBJ, 0x3701000D)                                 \
  /* folders, stores, containers, profiles */                       \
  X(PR_PARENT_ENTRYID, 0x0E090102)                                  \
  X(PR_CONTENT_COUNT, 0x36020003)                                   \
  X(PR_DEFAULT_STORE, 0x3400000B)                                   \
  X(PR_MDB_PROVIDER, 0x34140102)                                    \
  X(PR_RESOURCE_FLAGS, 0x30090003)                                  \
  X(PR_GW_MTSIN_ENTRYID, 0x66280102)                                \
  X(PR_GW_MTSOUT_ENTRYID, 0x66290102)                               \
  X(PR_AB_PROVIDER_ID, 0x36150102)                                  \
  X(PR_EMS_AB_CONTAINERID, 0xFFFD0003)                              \
  X(PR_DEPTH, 0x30050003)                                           \
  X(PR_PROFILE_HOME_SERVER, 0x6602001E)                             \
  X(PR_DEFAULT_PROFILE, 0x3D04000B)                                 \
  X(PR_SERVICE_NAME, 0x3D09001E)                                    \
  /* the gateway's own: the PageStatus of a recipient row whose page is done (see the intake) */ \
  X(PR_PAGE_OUTCOME, 0x66700003)

namespace qvnx::mapi {

// Turns one entry into a definition such as constexpr PropTag PR_SUBJECT = 0x0037001E, with the
// closing semicolon supplied here. A constexpr variable at namespace scope has internal linkage,
// so the header can be included in many source files without duplicate symbols at link time. Being
// constant expressions, the tags can also serve as case labels. Two values, 0x800F101E and
// 0xFFFD0003, have the top bit set: copied into a signed 32-bit variable they turn negative and no
// longer compare as expected once widened. A macro of the same name defined before this point
// would be replaced first and break the declaration.
#define QVNX_MAPI_DECLARE_TAG(name, value) constexpr PropTag name = value;
// Takes no semicolon of its own and has to stand inside the namespace, where PropTag is known. A
// name entered twice is a redefinition and stops the build here. A value entered twice under
// different names compiles: PropTagByName then finds the tag by either name, while PropTagName
// returns the one listed first. The type in an entry must agree with the PropValue factory used
// for the property: PropValue::Long(PR_SUBJECT, 1) is stored as 0x00370003, which FindProp does
// not return for PR_SUBJECT.
QVNX_MAPI_PROP_TAGS(QVNX_MAPI_DECLARE_TAG)
#undef QVNX_MAPI_DECLARE_TAG

// The name of a known tag ("PR_SUBJECT"), matched by identifier and type; nullopt for others.
std::optional<std::string_view> PropTagName(PropTag tag);
// The tag of a known name (case-insensitive), or nullopt.
std::optional<PropTag> PropTagByName(std::string_view name);

}  // namespace qvnx::mapi
