// A headless engine for tests, stepped by hand in frames of 1/60 s.
#pragma once

#include <gtest/gtest.h>

#include "engine/engine.h"

namespace enginetest {

inline constexpr double kFrame = 1.0 / 60.0;

class EngineTest : public ::testing::Test {
  protected:
    engine::Engine eng;

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            eng.run_frame(kFrame);
    }
    // Runs frames until `seconds` of game time have passed.
    void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }
};

}  // namespace enginetest
