# The cold-start benchmark: the client in-process from the hand-off to a menu with every picture,
# against the real services on loopback, beside the curl program fetching the same addresses.
add_executable(bench_cold_start ${CMAKE_CURRENT_LIST_DIR}/bench_cold_start.cpp)
target_link_libraries(bench_cold_start PRIVATE duelvane_game duelvane_engine)
target_compile_definitions(bench_cold_start PRIVATE DUELVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                           DUELVANE_BUILD_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(bench_cold_start duelvane-server operator-standin)
