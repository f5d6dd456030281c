#pragma once
// What a stop would otherwise lose without a word. The teardown (DestroyGatewayObjects) calls these
// once the dispatcher, its workers and the message list are gone, so nothing counts a recipient or
// answers a claim any more:
//   - the statistics counted since the last save that stored them are saved once more, waiting for a
//     save under way; counts that still cannot be stored are named in an error event 1001;
//   - the two-way claims still open are named in one error event 1001: they live in memory only, so
//     no reply or receipt is asked for after the stop, and an administrator can tell the senders.
// Secrets in device addresses and access entries are written empty.

class ClaimCheckList;
class MessageStatistics;

// The final save. Nothing happens when there is nothing to save, or when no share host is set (the
// standalone service without a ServerName keeps no statistics file).
void SaveStatisticsAtStop(MessageStatistics& statistics);

// The event about the open claims of the list; none when no claim is open.
void ReportOpenClaims(ClaimCheckList& claims);
