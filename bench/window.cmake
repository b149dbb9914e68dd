# The window's benchmark: one drawn frame of the match table on the software renderer, and the
# client's peak memory. It needs a display: scripts/bench runs it under Xvfb when there is none.
if(TARGET duelvane_sdl)
  add_executable(bench_window ${CMAKE_CURRENT_LIST_DIR}/bench_window.cpp)
  target_link_libraries(bench_window PRIVATE duelvane_sdl duelvane_game duelvane_engine
                        benchmark::benchmark)
  target_compile_definitions(bench_window PRIVATE DUELVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
