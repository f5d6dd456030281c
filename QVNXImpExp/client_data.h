#pragma once
// The data files of the newer desktop paging client: ServiceProviders.dat (the providers of a
// connector server) and Devices.dat (device contacts and the groups they belong to). Both are text
// files of keyword blocks, every line ended by CR LF; the BEGIN lines start at the line's start, all
// others begin with three blanks. Values are written as they are, but for CR and LF, written as blanks.
//
// The lists own their records; the device-group links are plain pointers into them. One set of lists
// on one thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/guid.h"

inline constexpr const char* kServiceProvidersDatFileName = "ServiceProviders.dat";
inline constexpr const char* kDevicesDatFileName = "Devices.dat";

// TypeIndex of both files.
enum ClientType : int { kPagerNumeric = 0, kPagerAlpha1Way = 1, kPagerAlpha2Way = 2, kCellphone = 3 };
// ContentIndex of a device.
enum ClientContent : int { kContentDefault = 0, kContentPrompt = 1, kContentCustom = 2 };

struct ServiceProviderRecord {
  GUID Id = qvnx::com::NewGuid();
  std::string DisplayName;
  int TypeIndex = kPagerAlpha1Way;
  std::string Address;
};

struct ClientGroupRecord;

struct ClientDeviceRecord {
  GUID Id = qvnx::com::NewGuid();
  int TypeIndex = kPagerAlpha1Way;
  std::string DisplayName, Address, Data1, Data2, Data3;
  bool SinglePin = true;
  std::string PinTap, PinSnpp, PinWctp, PinSmpp, PinSmtp;
  std::vector<ClientGroupRecord*> Groups;
  int ContentIndex = kContentPrompt;
  std::string CustomMessage;
  bool SendCounter = false;
  int32_t Counter = 1;
  GUID ServiceProviderGuid = GUID_NULL;
};

struct ClientGroupRecord {
  GUID Id = qvnx::com::NewGuid();
  std::string DisplayName;
  std::vector<std::string> MemberGuids;  // GUID texts as collected
  std::vector<ClientDeviceRecord*> Members;

  // Appends the text unless an equal one (case-sensitive) is there.
  void AddMemberGuid(const std::string& guidText);
};

class CServiceProviderList {
 public:
  ServiceProviderRecord* NewRecord();
  // The first provider whose display name equals `name` without regard to case, or nullptr.
  ServiceProviderRecord* FindByName(std::string_view name) const;
  const std::vector<std::unique_ptr<ServiceProviderRecord>>& records() const { return records_; }

 private:
  std::vector<std::unique_ptr<ServiceProviderRecord>> records_;
};

class CGroupList {
 public:
  ClientGroupRecord* NewGroup();
  ClientGroupRecord* FindByName(std::string_view name) const;
  const std::vector<std::unique_ptr<ClientGroupRecord>>& records() const { return records_; }

 private:
  std::vector<std::unique_ptr<ClientGroupRecord>> records_;
};

class CDeviceList {
 public:
  ClientDeviceRecord* NewDevice();
  // The first device whose GUID has the text `guidText` (either case), or nullptr.
  ClientDeviceRecord* FindByGuidText(std::string_view guidText) const;
  // For each group: its members found from MemberGuids (each device also gets the group), then
  // MemberGuids emptied.
  void ResolveGroupMembers();

  CGroupList& groups() { return groups_; }
  const CGroupList& groups() const { return groups_; }
  const std::vector<std::unique_ptr<ClientDeviceRecord>>& records() const { return records_; }

 private:
  std::vector<std::unique_ptr<ClientDeviceRecord>> records_;
  CGroupList groups_;
};

// The file texts.
std::string FormatServiceProvidersDat(const CServiceProviderList& list);
std::string FormatDevicesDat(const CDeviceList& list);
