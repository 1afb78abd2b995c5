# Replays every recording of this folder and compares each end with the one kept beside it:
#
#   cmake -DTOOLS=wander-tools -DWORK=DIR [-DPROGRAM="node wander-node.js"] -P replay_corpus.cmake
#
# A case is WORLD.NAME.keys (the recording) with WORLD.NAME.json (its end state) and, when there
# is one, WORLD.NAME.png (its end frame). WORLD is a game folder of worlds/, or "bundled" for
# the bundled world. The worlds are copied into WORK first, so that no run writes into the
# source tree, and a world that keeps a tile.lst gets its tile files' times from it, as git
# keeps no times. PROGRAM replays with another build of the game (wander-tools replay
# --program).
cmake_minimum_required(VERSION 3.25)
get_filename_component(corpus ${CMAKE_CURRENT_LIST_DIR} ABSOLUTE)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB worlds LIST_DIRECTORIES true RELATIVE ${corpus}/worlds ${corpus}/worlds/*)
foreach(world IN LISTS worlds)
  file(COPY ${corpus}/worlds/${world} DESTINATION ${WORK})
  if(EXISTS ${WORK}/${world}/tile.lst)
    execute_process(COMMAND ${TOOLS} restamp --game-dir ${WORK}/${world}
                    OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot restamp the world ${world}")
    endif()
  endif()
endforeach()

set(program_options "")
if(PROGRAM)
  set(program_options --program ${PROGRAM})
endif()

file(GLOB recordings RELATIVE ${corpus} ${corpus}/*.keys)
set(failed "")
set(count 0)
foreach(recording IN LISTS recordings)
  string(REGEX REPLACE "\\.keys$" "" case ${recording})
  string(REGEX REPLACE "\\..*$" "" world ${case})
  set(arguments replay ${corpus}/${recording})
  if(NOT world STREQUAL "bundled")
    list(APPEND arguments ${WORK}/${world})
  endif()
  list(APPEND arguments --expect ${corpus}/${case}.json)
  if(EXISTS ${corpus}/${case}.png)
    list(APPEND arguments --frame ${corpus}/${case}.png)
  endif()
  execute_process(COMMAND ${TOOLS} ${arguments} ${program_options}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  math(EXPR count "${count} + 1")
  if(NOT status EQUAL 0)
    string(STRIP "${output}${errors}" said)
    message("${case}: exit status ${status}: ${said}")
    list(APPEND failed ${case})
  endif()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "no recordings in ${corpus}")
endif()
list(LENGTH failed failures)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${count} replays did not end as recorded: ${failed}")
endif()
message("${count} replays ended as recorded")
