#pragma once
// Reading the multistatus answers of the calendar SEARCH and the out-of-office PROPFIND (libxml2).
//
// Each DAV:response element is read on its own: its properties come from its propstat blocks whose
// status is a 2xx one (or that carry no status), matched by namespace and local name, so a property
// the server reports missing (a 404 propstat) or leaves out is absent for that appointment alone and
// can never be paired with another appointment's values. Texts come back in Windows-1252.
//
// A document that is not well-formed, holds a DTD, or whose root is not DAV:multistatus is refused
// (kWebDavBadResponse); nothing is fetched from the network while parsing. Thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/hresult.h"

// The answer is not a multistatus document.
inline constexpr HRESULT kWebDavBadResponse = E_FAIL;
// oof-state holds no boolean (DISP_E_TYPEMISMATCH).
inline constexpr HRESULT kWebDavNotBoolean = MakeHResult(0x80020005);

// One appointment of the calendar search, as the server sent its properties.
struct CalendarItem {
  std::string Href;
  std::optional<std::string> Subject;      // urn:schemas:httpmail:subject
  std::optional<std::string> Description;  // urn:schemas:httpmail:textdescription
  std::optional<std::string> Location;     // urn:schemas:calendar:location
  std::optional<std::string> Start;        // urn:schemas:calendar:dtstart
  std::optional<std::string> End;          // urn:schemas:calendar:dtend
  std::optional<std::string> ReminderOffset;  // urn:schemas:calendar:reminderoffset (seconds)
};

// S_OK with one item per response element, in document order; kWebDavBadResponse (items empty).
[[nodiscard]] HRESULT ParseCalendarResponse(std::string_view body, std::vector<CalendarItem>& items);

// S_OK with the first oof-state (http://schemas.microsoft.com/exchange/) of the answer read as a
// boolean ("1"/"true" out of office, "0"/"false" not, any case); an answer without one: S_OK and not
// out of office. kWebDavBadResponse or kWebDavNotBoolean otherwise (`outOfOffice` false).
[[nodiscard]] HRESULT ParseOutOfOfficeResponse(std::string_view body, bool& outOfOffice);
