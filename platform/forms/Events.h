#pragma once
// Event types: an event is empty or bound to a published handler of a form.

#include <functional>

#include "rtl/Exception.h"

namespace forms {

using TNotifyEvent = std::function<void(rtl::TObject* Sender)>;

}  // namespace forms
