# The match reads its settings with toml++ and the card-list reply with nlohmann JSON.
pkg_check_modules(TOMLPP REQUIRED IMPORTED_TARGET tomlplusplus)
find_package(nlohmann_json REQUIRED)
target_link_libraries(duelvane_game PUBLIC PkgConfig::TOMLPP PRIVATE nlohmann_json::nlohmann_json)
# The shipped card catalogue is found beside the sources when the game runs from its build tree.
target_compile_definitions(duelvane_game PRIVATE DUELVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
