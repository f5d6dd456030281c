/*
 * Keeps the one installed ExchangeLink in the process-wide state and can name its first empty
 * member.
 */
#include "QVNXGateway/gateway/exchange_link.h"

#include <utility>

#include "QVNXGateway/process/process_state.h"

namespace {

ExchangeLink& Link() { return Process().wiring.exchange_link.Get(); }

}  // namespace

// Replaces the whole struct: a member left empty here is empty afterwards, even if an earlier link
// had set it.
void SetExchangeLink(const ExchangeLink& link) { Link() = link; }

const ExchangeLink& GetExchangeLink() { return Link(); }

const char* MissingExchangeLinkMember(const ExchangeLink& link) {
  // A member added to ExchangeLink must be listed here too, or its absence goes unreported. The
  // order decides which name is returned: with only logon set, it is "create_reminder_manager".
  const std::pair<bool, const char*> members[] = {
      {static_cast<bool>(link.logon), "logon"},
      {static_cast<bool>(link.create_reminder_manager), "create_reminder_manager"},
      {static_cast<bool>(link.build_global_domain_id), "build_global_domain_id"},
      {static_cast<bool>(link.free_global_domain_id), "free_global_domain_id"},
      {static_cast<bool>(link.wire), "wire"},
      {static_cast<bool>(link.start_reminders), "start_reminders"},
      {static_cast<bool>(link.start_reminder_scan), "start_reminder_scan"},
      {static_cast<bool>(link.start_intake), "start_intake"},
      {static_cast<bool>(link.destroy_reminder_manager), "destroy_reminder_manager"},
      {static_cast<bool>(link.wait_for_new_mail_threads), "wait_for_new_mail_threads"},
      {static_cast<bool>(link.logoff), "logoff"},
  };
  for (const auto& [set, name] : members) {
    if (!set) return name;
  }
  return nullptr;
}

