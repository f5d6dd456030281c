#pragma once
// The reminder manager's place in the connector's life. The service has one manager, in Exchange mode
// only, reached through the reminder members of the Exchange link (gateway/exchange_link.h):
//   - create_reminder_manager (connector logon): the manager, over the service's dispatch lock, message
//     list and CallThread, which the logon made before; its two long-running threads start at once;
//   - start_reminders (main worker): the settings from the configuration, then the first directory scan;
//   - start_reminder_scan (the administration server's RemindersRefreshPersonList): another scan;
//   - destroy_reminder_manager (first step of the main worker's teardown, or a failed logon): stops the
//     threads, waiting for a running pass or scan, and frees the persons.
// Whoever installs the Exchange link calls AddReminderWork on it before SetExchangeLink.
//
// The members may be called from any thread; a scan started while the manager is being destroyed, or
// after, does nothing.

#include <functional>

#include "platform/base/hresult.h"

class ReminderManager;
struct ExchangeLink;

// Fills the four reminder members of `link`.
void AddReminderWork(ExchangeLink& link);

// Whether the service's manager exists (between its creation and its destruction).
bool HasReminderManager();
// Calls `visit` with the manager while it exists (it cannot go away meanwhile); false without one.
bool WithReminderManager(const std::function<void(ReminderManager&)>& visit);
