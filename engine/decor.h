// Drawing decorations that renderers honour: clipping to a rectangle, soft shadows, gradients,
// rings.
#pragma once

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

// Clips everything drawn below this object (its own image included) to its rectangle: the
// viewports of scrolling lists.
class RectMask final : public Behaviour {};

// A soft shadow (or a glow, with a light colour and no offset) drawn under the object's image,
// with the image's corner radius. offset is in canvas units, y down; blur is the spread.
class Shadow final : public Behaviour {
  public:
    Color color = Color::rgba8(0, 0, 0, 97);
    Vec2 offset{0, 14};
    float blur = 36;
    float spread = 0;  // grows the shadow's rectangle on every side
};

// Replaces the image's flat colour with a vertical blend from top to bottom. The image's own
// colour still tints it (white leaves the gradient as it is).
class Gradient final : public Behaviour {
  public:
    Color top = Color::white();
    Color bottom = Color::white();
};

// A ring around the image's rectangle, drawn under the image, width canvas units wide.
class Outline final : public Behaviour {
  public:
    Color color = Color::white();
    float width = 4;
};

}  // namespace engine
