// Opening a web page, and saying so when no browser could be opened.
#include "game/shell/WebPage.h"

#include <vector>

#include "engine/platform.h"
#include "game/shell/MessageBox.h"

namespace game {
namespace {

// The address in lines the message box can hold: a text wraps only at blanks, which an address
// has none of, so it is cut into pieces after each "/" and before a "#", and the pieces are
// packed into lines of at most width characters.
std::string Broken(const std::string& url, std::size_t width = 40) {
    std::vector<std::string> pieces(1);
    for (char c : url) {
        if (c == '#' && !pieces.back().empty())
            pieces.emplace_back();
        pieces.back() += c;
        if (c == '/')
            pieces.emplace_back();
    }
    std::string out, line;
    for (const std::string& piece : pieces) {
        if (!line.empty() && line.size() + piece.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += piece;
    }
    return out + line;
}

}  // namespace

void OpenWebPage(const std::string& url) {
    if (engine::platform().open_url(url))
        return;
    if (MessageBox* box = MessageBox::Ins())
        box->Show("No browser could be opened. The page is at\n" + Broken(url), MsgType::OKONLY, 1,
                  {});
}

}  // namespace game
