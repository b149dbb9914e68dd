# The match benchmarks: whole matches on the rules alone, frames of a running solo match on the
# table, whole autoplayed matches on the table.
add_executable(bench_match ${CMAKE_CURRENT_LIST_DIR}/bench_match.cpp)
find_package(nlohmann_json REQUIRED)
target_link_libraries(bench_match PRIVATE duelvane_game duelvane_engine nlohmann_json::nlohmann_json
                      benchmark::benchmark)
target_compile_definitions(bench_match PRIVATE DUELVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
