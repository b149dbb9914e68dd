// Text forms and display forms of card attributes, and the comparison that decides a round.
#include "game/core/CardRules.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace game {

// Turns attribute values into text and back, builds the card-face text and decides rounds.
// TextForm is the common ground: display strings are built from it, and both comparisons end in
// CompareValues, which passes each number through it. Changing its precision therefore changes
// which rounds are draws.
std::string TextForm(float value) {
    // %g never uses the locale's group separators; the C locale keeps "." as the decimal point.
    char buffer[32];
    int n = std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    std::string text(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    // A negative zero, or a tiny negative that prints as one, would otherwise show a minus sign.
    if (text == "-0") {
        text = "0";
    }
    return text;
}

float ReadTextForm(std::string_view text) {
    float value = 0;
#if defined(__cpp_lib_to_chars)
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc()) {
        return 0;
    }
    (void)ptr;
#else
    // A library without floating-point from_chars (the browser build's): strtof in the C
    // locale, which reads the same forms from the start of the text.
    const std::string copy(text);
    char* end = nullptr;
    value = std::strtof(copy.c_str(), &end);
    if (end == copy.c_str() || copy[0] == '+' ||
        std::isspace(static_cast<unsigned char>(copy[0]))) {
        return 0;
    }
#endif
    return value;
}

std::string DisplayChargeTime(std::string_view textForm) {
    std::size_t dot = textForm.find('.');
    if (dot == std::string_view::npos) {
        return std::string(textForm) + "h";
    }
    std::string out(textForm.substr(0, dot));
    out += "h ";
    out += textForm.substr(dot + 1);
    out += "'";
    return out;
}

std::string DisplayForm(int index, std::string_view textForm) {
    std::string text(textForm);
    switch (index) {
        case PRICE:
            return "\u00a3" + text;
        case CHARGE_TIME:
            return DisplayChargeTime(textForm);
        case BATTERY_CAPACITY:
            return text + " kWh";
        case POWER:
            return text + " hp";
        case BOOT_CAPACITY:
            return text + " L";
        // MAX_RANGE and unknown indexes come here and get no unit.
        default:
            return text;
    }
}

RoundResult CompareAttribute(std::string_view activeValue, std::string_view otherValue,
                             bool isLower) {
    return CompareValues(ReadTextForm(activeValue), ReadTextForm(otherValue), isLower);
}

RoundResult CompareValues(float activeValue, float otherValue, bool isLower) {
    // Exact equality is meaningful after this rounding: 10000001 and 10000002 both become "1e+07",
    // so they draw.
    float a = ReadTextForm(TextForm(activeValue));
    float b = ReadTextForm(TextForm(otherValue));
    if (a == b) {
        return RoundResult::DRAW;
    }
    if (isLower) {
        return a < b ? RoundResult::WIN : RoundResult::LOSS;
    }
    return a > b ? RoundResult::WIN : RoundResult::LOSS;
}

}  // namespace game
