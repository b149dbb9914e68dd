# The room relay benchmark: tools/loadgen against duelvane-server, beside the two peers.
configure_file(bench_realtime.sh.in ${CMAKE_CURRENT_BINARY_DIR}/bench_realtime
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
  @ONLY)
add_custom_target(bench_realtime_deps ALL DEPENDS loadgen duelvane-server)
