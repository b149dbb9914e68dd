// The brand list laid out for the portrait canvas: the logo grid, its row template and the notice
// that there are no brands.
#pragma once

#include "engine/object.h"

namespace game {

class BrandListManager;

// A row of the grid (BrandItem) with two logo tiles (BrandLogo), both hidden until filled.
engine::Template BrandItemTemplate();

// Builds the brand list into its container (filling it) with its BrandListManager, which loads
// the list when the container is first shown. The back button hides the container.
BrandListManager* BuildBrandListScreen(engine::Object* container);

}  // namespace game
