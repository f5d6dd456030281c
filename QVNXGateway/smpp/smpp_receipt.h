#pragma once
// The parts of an SMSC delivery receipt (the short message of a deliver_sm, in the form
// "id:IIIIIIIIII sub:SSS dlvrd:DDD submit date:YYMMDDhhmm done date:YYMMDDhhmm stat:DDDDDDD err:E text:...")
// that the SMPP engine reads. Plain functions on values.

#include <string>
#include <string_view>

// The receipt's message id: from position 3 (just after "id:") up to " sub:" when that occurs above
// position 3, otherwise the 8 characters from position 3 (fewer when the text is shorter).
std::string ReceiptId(std::string_view text);

// The value after "stat:" (any case) up to the next blank; empty when the text has no "stat:".
std::string ReceiptStat(std::string_view text);

// Whether the receipt reports delivery: its stat is "DELIVRD" (any case), or it carries no stat.
bool ReceiptSaysDelivered(std::string_view text);
