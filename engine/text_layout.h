// Word wrap over bold runs: the lines a text is drawn in, measured by the renderer's own font.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui.h"

namespace engine {

struct TextSegment {
    std::string text;
    bool bold = false;
};

struct TextLine {
    std::vector<TextSegment> segments;  // trailing spaces of the line removed
    int width = 0;                      // in the measure's units
};

// The width of a piece of text in one face (regular or bold).
using TextMeasure = std::function<int(const std::string& text, bool bold)>;

// Greedy word wrap: a word goes on the next line when it would pass wrap_width (0: no wrap); a
// newline starts a line. Every renderer lays texts out here, so they wrap alike everywhere.
std::vector<TextLine> layout_text(const std::vector<TextRun>& runs, bool all_bold, int wrap_width,
                                  const TextMeasure& measure);

}  // namespace engine
