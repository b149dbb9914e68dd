# The cluster benchmark: scripts/cluster's nodes behind nginx against one node and one server.
add_executable(cluster_chat_latency cluster_chat_latency.cpp)
target_link_libraries(cluster_chat_latency PRIVATE duelvane_net duelvane_server_auth)
configure_file(bench_cluster.sh.in ${CMAKE_CURRENT_BINARY_DIR}/bench_cluster
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
  @ONLY)
add_custom_target(bench_cluster_deps ALL DEPENDS cluster_chat_latency seed-load-users loadgen duelvane-server operator-standin)
