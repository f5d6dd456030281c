#pragma once
// What every export of the setup library shares: the service name, result codes as the boxes print
// them, the Abort/Retry/Ignore boxes, the right-Shift diagnostic boxes, the root domain name and the
// service's registry values.

#include <functional>
#include <string>
#include <string_view>

#include "common/config/product_names.h"
#include "platform/base/hresult.h"

namespace gwinstall {

inline constexpr const char* kServiceName = product::kExchangeServiceName;
inline constexpr const char* kSetupFailure = "Setup Failure";
inline constexpr const char* kSetupWarning = "Setup Warning";
inline constexpr const char* kSetupError = "Setup Error";

// A message with "%lx" replaced by the code in lower-case hexadecimal ("80070005").
std::string WithCode(std::string_view message, HRESULT code);

// Box styles (buttons | icon) and answers, as the console's prompter takes them.
enum class Icon : uint32_t { kNone = 0, kError = 0x10, kQuestion = 0x20, kWarning = 0x30, kInformation = 0x40 };
enum class Answer { kAbort, kRetry, kIgnore };

// A box with an OK button and no owner.
void ShowBox(const std::string& caption, const std::string& text, Icon icon);
// A box with Abort, Retry and Ignore and no owner.
Answer AskAbortRetryIgnore(const std::string& caption, const std::string& text, Icon icon);
enum class Reply { kYes, kNo, kCancel };
// A question box with Yes, No and Cancel and no owner; a box closed otherwise counts as Cancel.
Reply AskYesNoCancel(const std::string& caption, const std::string& text);

// Runs `step` until it succeeds or the administrator stops asking for Retry. True when the caller goes
// on (success or Ignore), false on Abort. `box` builds the box text from the failure.
bool RetryStep(const std::function<HRESULT()>& step, const std::function<std::string(HRESULT)>& box,
               const char* caption, Icon icon);

// While the right Shift key is held: a plain box with `text` under `caption`.
void Diagnostic(const std::string& caption, const std::string& text);

// The forest root domain's name (configurationNamingContext without "CN=Configuration,").
[[nodiscard]] HRESULT GetRootDomainName(std::string& out);

// A value of the service's key ("ImagePath") or of its Parameters key (every other name), of the
// expected registry type. A missing key or value gives the Win32 error as a result; another type E_FAIL.
[[nodiscard]] HRESULT ReadServiceParameter(std::string_view service, std::string_view value, uint32_t expected_type,
                             std::string& out);

}  // namespace gwinstall

namespace gwinstall {

// MAPI initialised for the life of the object (the exports that use the message system's names).
class MapiScope {
 public:
  MapiScope();
  ~MapiScope();
  MapiScope(const MapiScope&) = delete;
  MapiScope& operator=(const MapiScope&) = delete;

 private:
  bool initialised_ = false;
};

// The program file of the connector in a program directory ("<dir>/qvnxgateway").
std::string GatewayProgramPath(const std::string& program_directory);

}  // namespace gwinstall
