/*
 * Turns a response body into plain values and then into a result code, a query status or an event
 * identifier. ReadWctpResponse parses the body and walks the tree once, copying what it finds into
 * a WctpResponse, so no libxml2 memory outlives that call. The functions after it work on that
 * struct or on the code alone and never see the XML.
 */
#include "QVNXGateway/wctp/wctp_response.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>
#include <mutex>

#include "QVNXGateway/wctp/wctp_events.h"
#include "platform/base/cp1252.h"
#include "platform/base/strings.h"

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n";

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocFree>;

// The response document, or null when the body is not well-formed XML or its DOCTYPE declares
// anything (no network, no DTD loaded, no entity of the document's own).
Document Parse(std::string_view body) {
  // Responses may be read on several threads at once; call_once makes the first callers wait until
  // libxml2's global setup is complete.
  static std::once_flag init;
  std::call_once(init, [] { xmlInitParser(); });
  // The parser takes its length as an int, so a larger body is refused before the cast could
  // change its size.
  if (body.size() > static_cast<size_t>(INT_MAX)) return nullptr;
  Document doc(xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  // A DOCTYPE that merely names the root has an internal subset without children and passes; one
  // with an ENTITY declaration inside has a child and is refused. The unique_ptr frees the refused
  // document.
  if (!doc || (doc->intSubset != nullptr && doc->intSubset->children != nullptr)) return nullptr;
  return doc;
}

bool Named(const xmlNode* node, const char* name) { return xmlStrcmp(node->name, BAD_CAST name) == 0; }

std::string ContentOf(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return qvnx::base::Utf8ToAnsi(text);
}

void Trim(std::string& text) {
  const size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  // Cutting the tail first leaves `first` valid: for " OK \r\n" it is 1, the tail goes from
  // position 3, then one character goes from the front, leaving "OK".
  text.erase(text.find_last_not_of(kWhiteSpace) + 1);
  text.erase(0, first);
}

void KeepFirst(std::optional<std::string>& slot, const xmlNode* node) {
  // An attribute that is present but empty fills the slot too, so a later one with text does not
  // replace it.
  if (!slot) slot = ContentOf(node);
}

// Every element below and including `node`, in document order.
void Read(const xmlNode* node, WctpResponse& out) {
  // The loop covers siblings and the recursion covers children, so a parent's attributes are seen
  // before those of its descendants; that order decides which value is first.
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
      // libxml2 gives attributes and nodes the same leading fields, which lets Named and ContentOf
      // serve both.
      const xmlNode* attribute = reinterpret_cast<const xmlNode*>(a);
      if (Named(attribute, "successCode")) KeepFirst(out.SuccessCode, attribute);
      if (Named(attribute, "errorCode")) KeepFirst(out.ErrorCode, attribute);
      if (Named(attribute, "errorText")) KeepFirst(out.ErrorText, attribute);
      if (Named(attribute, "trackingNumber")) KeepFirst(out.TrackingNumber, attribute);
      if (Named(attribute, "type") && ContentOf(attribute) == "DELIVERED") out.Delivered = true;
    }
    // An element holding just white space still sets Alphanumeric, to an empty string, and
    // ReadQueryStatus then counts it as a reply.
    if (Named(node, "wctp-Alphanumeric") && !out.Alphanumeric) {
      KeepFirst(out.Alphanumeric, node);
      Trim(*out.Alphanumeric);
    }
    Read(node->children, out);
  }
}

}  // namespace

WctpResponse ReadWctpResponse(std::string_view body) {
  WctpResponse out;
  Document doc = Parse(body);
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (root == nullptr || !Named(root, "wctp-Operation")) return out;
  out.IsWctp = true;
  Read(root, out);
  return out;
}

int32_t ReadSubmitResult(const WctpResponse& response, std::string& lastText) {
  // With both codes present success wins. A code that is not a number reads as 0, which
  // WctpResultEvent treats like a missing one.
  if (response.SuccessCode) {
    lastText = "None";
    return qvnx::base::AtoI32(*response.SuccessCode);
  }
  if (response.ErrorCode) {
    lastText = response.ErrorText.value_or("None");
    return qvnx::base::AtoI32(*response.ErrorCode);
  }
  return 0;
}

WctpQueryStatus ReadQueryStatus(const WctpResponse& response) {
  WctpQueryStatus status;
  status.Delivered = response.Delivered ? 1 : 0;
  if (response.Alphanumeric) {
    status.ReplyText = *response.Alphanumeric;
    // A reply overrides the notification: type="QUEUED" together with a reply gives Delivered 1
    // and Replied 1.
    status.Delivered = 1;
    status.Replied = 1;
  }
  return status;
}

uint32_t WctpResultEvent(int32_t code) {
  switch (code) {
    case 200:
    case 219: return 0;
    case 0: return kEventWctpNoResponse;
    // For 400 to 403 the event numbers fall as the codes rise, so they are listed singly; the
    // ranges below rise together, for example 302 gives 2013 and 406 gives 2006.
    case 400: return WctpEvent(2003);
    case 401: return WctpEvent(2002);
    case 402: return WctpEvent(2001);
    case 403: return WctpEvent(2000);
    default: break;
  }
  if (code >= 300 && code <= 304) return WctpEvent(2011 + static_cast<uint32_t>(code - 300));
  if (code >= 404 && code <= 410) return WctpEvent(2004 + static_cast<uint32_t>(code - 404));
  if (code >= 500 && code <= 504) return WctpEvent(2016 + static_cast<uint32_t>(code - 500));
  return kEventWctpServerRefused;
}
