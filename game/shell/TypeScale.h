// The type scale of the look, in canvas units: the one size of each kind of text, which every
// screen builder uses.
#pragma once

namespace game::look {

inline constexpr float kTitle = 64;
inline constexpr float kHeading = 44;
inline constexpr float kBody = 34;
inline constexpr float kCaption = 26;

}  // namespace game::look
