# A player's session in the windowed client (splash, solo, online, solo, home) at 540 x 960 and
# 1080 x 1920, measured from outside: memory on the home screen and at its peak, CPU while the
# table waits for a pick. It starts its own services and, without a display, its own Xvfb.
configure_file(bench_session.py.in ${CMAKE_CURRENT_BINARY_DIR}/bench_session
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
  @ONLY)
add_custom_target(bench_session_deps ALL DEPENDS duelvane duelvane-server operator-standin)
