# The match engine's benchmarks: frames of a running solo match, whole autoplayed matches.
add_executable(bench_match ${CMAKE_CURRENT_LIST_DIR}/bench_match.cpp)
target_link_libraries(bench_match PRIVATE duelvane_game duelvane_engine benchmark::benchmark)
target_compile_definitions(bench_match PRIVATE DUELVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
