/*
 * Turns a multistatus body into calendar items or a single out-of-office flag. Both parsers go
 * through ParseMultistatus, which either yields an owned libxml2 tree or refuses the body, then
 * walk it with ForEachResponse and ForEachProperty, whose callbacks pick properties by namespace
 * and name. The node pointers handed to the callbacks belong to the tree and must not outlive it,
 * so texts are copied out by TextOf.
 */
#include "QVNXGateway/reminders/webdav_response.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <functional>
#include <memory>
#include <mutex>

#include "platform/base/cp1252.h"
#include "platform/base/strings.h"

namespace {

constexpr const char* kDav = "DAV:";
constexpr const char* kHttpMail = "urn:schemas:httpmail:";
constexpr const char* kCalendar = "urn:schemas:calendar:";
constexpr const char* kExchange = "http://schemas.microsoft.com/exchange/";

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocFree>;

// The namespace is compared by its URI, so the prefix a server picks does not matter. An element
// without a namespace never matches, whatever its name.
bool IsElement(const xmlNode* node, const char* ns, const char* name) {
  return node->type == XML_ELEMENT_NODE && node->ns != nullptr && node->ns->href != nullptr &&
         xmlStrcmp(node->ns->href, BAD_CAST ns) == 0 && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

// Joins the text of the node and its descendants, with entities resolved. libxml2 returns an
// allocated UTF-8 copy that has to be released with xmlFree; a null result reads as an empty
// string.
std::string TextOf(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return qvnx::base::Utf8ToAnsi(text);
}

// The multistatus document, or null when the body is not one.
Document ParseMultistatus(std::string_view body) {
  // Parser set-up runs once for the process, even when several threads make their first call
  // together.
  static std::once_flag init;
  std::call_once(init, [] { xmlInitParser(); });
  // xmlReadMemory takes the length as an int, so a larger body is refused before the cast could
  // change its size.
  if (body.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  Document doc(xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  // intSubset is set as soon as the document has a DOCTYPE. The options leave entity references
  // unsubstituted, and this test comes before TextOf, which would expand them.
  if (!doc || doc->intSubset != nullptr) return nullptr;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr || !IsElement(root, kDav, "multistatus")) return nullptr;
  return doc;
}

// "HTTP/1.1 200 OK": whether the code is a 2xx one.
bool IsSuccessStatus(const std::string& line) {
  // In "HTTP/1.1 404 Not Found" the first blank is at index 8, so the digit tested is the 4 at
  // index 9. A line with no blank, or with nothing after it, counts as failure.
  const size_t blank = line.find(' ');
  return blank != std::string::npos && blank + 1 < line.size() && line[blank + 1] == '2';
}

// The first status element decides; a propstat without one counts as successful.
bool PropstatSucceeded(const xmlNode* propstat) {
  for (const xmlNode* child = propstat->children; child; child = child->next) {
    if (IsElement(child, kDav, "status")) return IsSuccessStatus(TextOf(child));
  }
  return true;
}

// Every property element of a response's successful propstat blocks, in document order.
void ForEachProperty(const xmlNode* response, const std::function<void(const xmlNode*)>& visit) {
  for (const xmlNode* propstat = response->children; propstat; propstat = propstat->next) {
    if (!IsElement(propstat, kDav, "propstat") || !PropstatSucceeded(propstat)) continue;
    for (const xmlNode* prop = propstat->children; prop; prop = prop->next) {
      if (!IsElement(prop, kDav, "prop")) continue;
      for (const xmlNode* property = prop->children; property; property = property->next) {
        if (property->type == XML_ELEMENT_NODE) visit(property);
      }
    }
  }
}

void ForEachResponse(const xmlDoc* doc, const std::function<void(const xmlNode*)>& visit) {
  for (const xmlNode* node = xmlDocGetRootElement(const_cast<xmlDoc*>(doc))->children; node; node = node->next) {
    if (IsElement(node, kDav, "response")) visit(node);
  }
}

// The first value wins and later duplicates are ignored. An empty element fills the slot with "",
// which stays distinct from a property that is absent.
void SetOnce(std::optional<std::string>& slot, const xmlNode* property) {
  if (!slot) slot = TextOf(property);
}

}  // namespace

HRESULT ParseCalendarResponse(std::string_view body, std::vector<CalendarItem>& items) {
  items.clear();
  Document doc = ParseMultistatus(body);
  if (!doc) return kWebDavBadResponse;
  ForEachResponse(doc.get(), [&items](const xmlNode* response) {
    CalendarItem item;
    // Takes the first href directly under the response; one nested deeper inside a property is not
    // considered. Without any, Href stays empty.
    for (const xmlNode* child = response->children; child; child = child->next) {
      if (IsElement(child, kDav, "href")) {
        item.Href = TextOf(child);
        break;
      }
    }
    ForEachProperty(response, [&item](const xmlNode* p) {
      if (IsElement(p, kHttpMail, "subject")) SetOnce(item.Subject, p);
      else if (IsElement(p, kHttpMail, "textdescription")) SetOnce(item.Description, p);
      else if (IsElement(p, kCalendar, "location")) SetOnce(item.Location, p);
      else if (IsElement(p, kCalendar, "dtstart")) SetOnce(item.Start, p);
      else if (IsElement(p, kCalendar, "dtend")) SetOnce(item.End, p);
      else if (IsElement(p, kCalendar, "reminderoffset")) SetOnce(item.ReminderOffset, p);
    });
    // The item is added even when no property was found, so the count of items equals the count of
    // response elements.
    items.push_back(std::move(item));
  });
  return S_OK;
}

// The flag is cleared first, so every failure leaves it false. The state is shared across all
// responses, which makes the first successful oof-state in the document the one that counts.
HRESULT ParseOutOfOfficeResponse(std::string_view body, bool& outOfOffice) {
  outOfOffice = false;
  Document doc = ParseMultistatus(body);
  if (!doc) return kWebDavBadResponse;
  std::optional<std::string> state;
  ForEachResponse(doc.get(), [&state](const xmlNode* response) {
    ForEachProperty(response, [&state](const xmlNode* p) {
      if (IsElement(p, kExchange, "oof-state")) SetOnce(state, p);
    });
  });
  if (!state) return S_OK;
  const std::string value(qvnx::base::Trim(*state));
  if (value == "1" || qvnx::base::EqualsNoCase(value, "true")) {
    // An oof-state that is present but empty matches none of the four words and ends in
    // kWebDavNotBoolean, whereas a missing one has already returned S_OK.
    outOfOffice = true;
  } else if (value != "0" && !qvnx::base::EqualsNoCase(value, "false")) {
    return kWebDavNotBoolean;
  }
  return S_OK;
}
