# Runs the layer check on the fixture tree and holds that it fails naming each broken rule and
# none of the includes that are allowed.
execute_process(COMMAND ${CMAKE_COMMAND} -DGAME_DIR=${FIXTURE}/game
                        "-DLAYERS=core;model;shell;backend;match;online;screens;scenes" -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(out "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree that breaks it:\n${out}")
endif()
set(expected
  "core/Rules.h: #include <SDL2/SDL.h> (game/core uses only the standard library)"
  "core/Rules.h: #include \"engine/log.h\" (game/core uses only the standard library)"
  "model/Seam.h: #include \"game/match/Table.h\" (model is below match)"
  "sdl/window.cpp: #include \"game/shell/Look.h\" (engine/ never includes game/)"
  "net/codec.h: #include <server/rooms/room.h> (net/ never includes server/)")
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the layer check did not report\n  ${line}\nits output:\n${out}")
  endif()
endforeach()
foreach(allowed "<vector>" "<random>" "\"game/core/Deal.h\"" "\"engine/engine.h\"")
  string(FIND "${out}" "${allowed}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the layer check reported the allowed include ${allowed}:\n${out}")
  endif()
endforeach()
