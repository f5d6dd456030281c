#pragma once
// The type library's registration is shared with the administration snap-in: common/registration.
#include "common/registration/type_library.h"
