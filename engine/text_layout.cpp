// Word wrap over bold runs.
#include "engine/text_layout.h"

namespace engine {
namespace {

// Words keep their trailing spaces so that measuring a line is measuring its pieces.
struct Word {
    std::string text;
    bool bold;
    bool newline_before;
};

std::vector<Word> split_words(const std::vector<TextRun>& runs, bool all_bold) {
    std::vector<Word> words;
    bool pending_newline = false;
    for (const TextRun& run : runs) {
        bool bold = all_bold || run.bold;
        std::string cur;
        auto flush = [&] {
            if (cur.empty())
                return;
            words.push_back({cur, bold, pending_newline});
            pending_newline = false;
            cur.clear();
        };
        for (std::size_t i = 0; i < run.text.size(); ++i) {
            char c = run.text[i];
            if (c == '\n') {
                flush();
                if (pending_newline)
                    words.push_back({"", bold, true});
                pending_newline = true;
            } else if (c == ' ') {
                cur += c;
                if (i + 1 < run.text.size() && run.text[i + 1] != ' ')
                    flush();
            } else {
                cur += c;
            }
        }
        flush();
    }
    if (pending_newline)
        words.push_back({"", false, true});
    return words;
}

std::string rstrip(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}  // namespace

std::vector<TextLine> layout_text(const std::vector<TextRun>& runs, bool all_bold, int wrap_width,
                                  const TextMeasure& measure) {
    std::vector<TextLine> lines(1);
    for (const Word& w : split_words(runs, all_bold)) {
        int ww = measure(w.text, w.bold);
        int trimmed = measure(rstrip(w.text), w.bold);
        bool wrap = wrap_width > 0 && !lines.back().segments.empty() &&
                    lines.back().width + trimmed > wrap_width;
        if (w.newline_before || wrap)
            lines.emplace_back();
        if (w.text.empty())
            continue;
        TextLine& line = lines.back();
        if (!line.segments.empty() && line.segments.back().bold == w.bold)
            line.segments.back().text += w.text;
        else
            line.segments.push_back({w.text, w.bold});
        line.width += ww;
    }
    // The line's width is measured again without its trailing spaces.
    for (TextLine& line : lines) {
        if (!line.segments.empty())
            line.segments.back().text = rstrip(line.segments.back().text);
        line.width = 0;
        for (const TextSegment& s : line.segments)
            line.width += measure(s.text, s.bold);
    }
    return lines;
}

}  // namespace engine
