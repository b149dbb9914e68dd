// Opening a page of the operator's web site in the device's browser.
#pragma once

#include <string>

namespace game {

// Opens the address in the browser. Where no browser could be opened (a desktop without one, say)
// the message box says so and gives the address, so a tap never seems to do nothing.
void OpenWebPage(const std::string& url);

}  // namespace game
