# Holds the one-way shape of the code and prints every include that breaks it, with its file and
# text. It fails when
#   - a file of a game folder includes a header of a folder above it in LAYERS (or of a game
#     folder that is not a layer);
#   - a file of game/core includes anything but its own headers and the C++ standard library
#     (the rules of a match stay free of the engine, the network and third-party libraries, so
#     they can be read, tested and fuzzed on their own);
#   - a file under engine/ or net/ includes a header of game/ or server/ (the engine and the
#     wire protocol serve the game and the server, never the other way round).
# The repository's root is the folder above GAME_DIR.
# cmake -DGAME_DIR=<game> "-DLAYERS=core;model;..." -P check_layers.cmake
get_filename_component(root ${GAME_DIR} DIRECTORY)
set(faults "")
set(include_regex "^[ \t]*#[ \t]*include[ \t]*[<\"]")

# Reads the include lines of FILE into OUT (a file's other lines may hold brackets or semicolons,
# which a CMake list cannot carry, so only the include lines are read).
function(include_lines file out)
  file(STRINGS ${file} lines REGEX "${include_regex}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The game's layers point only downward.
set(rank 0)
foreach(layer ${LAYERS})
  set(rank_${layer} ${rank})
  math(EXPR rank "${rank} + 1")
endforeach()
foreach(layer ${LAYERS})
  file(GLOB files ${GAME_DIR}/${layer}/*.h ${GAME_DIR}/${layer}/*.cpp)
  foreach(f ${files})
    include_lines(${f} lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "\"game/([^/\"]+)/")
        set(target ${CMAKE_MATCH_1})
        if(NOT DEFINED rank_${target})
          list(APPEND faults "${f}: ${line} (game/${target} is not a layer)")
        elseif(rank_${target} GREATER rank_${layer})
          list(APPEND faults "${f}: ${line} (${layer} is below ${target})")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

# game/core: its own headers and the standard library, nothing else.
set(std_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
  csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
  exception execution expected filesystem format forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
  memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
  scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
  stop_token streambuf string string_view syncstream system_error thread tuple type_traits
  typeindex typeinfo unordered_map unordered_set utility valarray variant vector version)
file(GLOB files ${GAME_DIR}/core/*.h ${GAME_DIR}/core/*.cpp)
foreach(f ${files})
  include_lines(${f} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "<([^>]+)>")
      list(FIND std_headers "${CMAKE_MATCH_1}" at)
      if(at EQUAL -1)
        list(APPEND faults "${f}: ${line} (game/core uses only the standard library)")
      endif()
    elseif(line MATCHES "\"([^\"]+)\"" AND NOT CMAKE_MATCH_1 MATCHES "^game/core/")
      list(APPEND faults "${f}: ${line} (game/core uses only the standard library)")
    endif()
  endforeach()
endforeach()

# engine/ and net/ (every folder under them) know nothing of the game or the server.
foreach(area engine net)
  file(GLOB_RECURSE files ${root}/${area}/*.h ${root}/${area}/*.cpp)
  foreach(f ${files})
    include_lines(${f} lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "[<\"](game|server)/")
        list(APPEND faults "${f}: ${line} (${area}/ never includes ${CMAKE_MATCH_1}/)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes that break the code's one-way shape (the game's layers core, "
                      "model, shell, backend, match, online, screens, scenes point only downward; "
                      "game/core uses only the standard library; engine/ and net/ never include "
                      "game/ or server/):\n  ${text}\n"
                      "Move the shared piece down a layer, or hand the call in through a hook.")
endif()
message(STATUS "includes point only downward; game/core uses only the standard library; "
               "engine/ and net/ stand free of game/ and server/")
