// The operator's web pages that the game opens in the browser, as the stand-in serves them.
#pragma once

#include <optional>
#include <string>

namespace tools {

// The HTML of the page at /page/detail/<slug>, or nothing for a page the site does not have.
std::optional<std::string> detailPage(const std::string& slug);

}  // namespace tools
