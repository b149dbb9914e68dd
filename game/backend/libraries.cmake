# The backend layer reads its flags with CLI11 and its settings with toml++ (linked by the match
# area), and JSON replies with nlohmann JSON inside JsonValue.cpp and the driver commands.
find_package(CLI11 REQUIRED)
target_link_libraries(duelvane_game PRIVATE CLI11::CLI11)
