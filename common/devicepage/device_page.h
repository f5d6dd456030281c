#pragma once
// The device page `CProp` ("Text Messaging Device") over one device contact, as both device snap-in
// libraries add it to a contact's sheet.
//
// This is a stand-in that holds only what the libraries hand it (the contact's path, the trace flag,
// the library's console and trace source) and, when first shown, the connector lookup
// (connector_lookup.h) that fills its service provider list; the page's controls, loading, editing and
// saving replace it.

#include <string>

#include "common/services/service_list.h"
#include "platform/console/mmc.h"
#include "platform/console/property_page.h"

namespace devicepage {

// Who made the page: the library's trace source and error box caption, and (recipient management
// only) the console through which its boxes are shown.
struct PageOwner {
  const char* event_source;
  const char* error_caption;
  IConsole* console;  // may be null
};

class CProp : public PropertyPage {
 public:
  CProp(const std::string& path, int trace, const PageOwner& owner);
  ~CProp() override;

  std::string Title() const override { return "Text Messaging Device"; }
  bool OnInitDialog() override;

  const std::string& path() const { return path_; }
  int trace() const { return trace_; }
  const std::string& connector_server() const { return connector_server_; }
  const CServiceList& services() const { return services_; }

  void FindConnectorServer();
  void ShowError(uint32_t code, const std::string& message, const char* advice);
  void Trace(const std::string& line);

 private:
  std::string path_;
  int trace_;
  PageOwner owner_;
  std::string connector_server_;
  CServiceList services_;
};

}  // namespace devicepage
