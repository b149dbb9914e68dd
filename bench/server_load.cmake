# The server's load benchmark: wrk against duelvane-server and against nginx with the same bytes.
add_executable(seed-load-users seed_users.cpp)
target_link_libraries(seed-load-users PRIVATE duelvane_server_store)
configure_file(bench_server_load.sh.in ${CMAKE_CURRENT_BINARY_DIR}/bench_server_load
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
  @ONLY)
add_custom_target(bench_server_load_deps ALL DEPENDS seed-load-users duelvane-server operator-standin)
