#pragma once
// The domain's and the forest's naming contexts, read from the directory's root entry.

#include <string>

#include "platform/base/hresult.h"

// The root entry's defaultNamingContext. A value that begins with "CN=Configuration," (any case)
// loses those 17 characters. On failure `text` is left as it was and the bind's or the read's
// result is returned.
HRESULT GetDefaultNamingContext(std::string& text);

// The root entry's configurationNamingContext without its leading "CN=Configuration," (any case),
// that is the forest root domain's name; a value that does not begin so is returned whole. Failure
// as above.
HRESULT GetConfigurationNamingContext(std::string& text);
