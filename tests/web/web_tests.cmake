# The tests of the web build: the run-time's own tests compiled to WebAssembly; the project's
# replay and world tests run again against the WebAssembly program under node; and the page in
# a real headless Chromium. The last two need a native build folder, WANDER_HOST_BUILD (its
# program and test programs), to compare with.
set(node_command "/usr/bin/node --no-experimental-fetch ${PROJECT_BINARY_DIR}/wander-node.js")

# The texts, numbers and names of the run-time, tested in WebAssembly with the same tests as
# natively, so that the extended arithmetic and the readers' numbers are seen to agree. GoogleTest
# is built from the sources Debian ships with it.
set(gtest_source /usr/src/googletest/googletest)
if(EXISTS ${gtest_source}/src/gtest-all.cc)
  add_library(web_gtest STATIC ${gtest_source}/src/gtest-all.cc ${gtest_source}/src/gtest_main.cc)
  target_include_directories(web_gtest SYSTEM PUBLIC ${gtest_source}/include
                             PRIVATE ${gtest_source})
  target_compile_definitions(web_gtest PUBLIC GTEST_HAS_PTHREAD=0)
  set(runtime_tests text numbers extended dos_names)
  list(TRANSFORM runtime_tests PREPEND ${PROJECT_SOURCE_DIR}/tests/runtime/)
  list(TRANSFORM runtime_tests APPEND _tests.cpp)
  add_executable(wasm_runtime_tests ${runtime_tests})
  target_include_directories(wasm_runtime_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(wasm_runtime_tests PRIVATE wander_runtime web_gtest)
  target_link_options(wasm_runtime_tests PRIVATE
    -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node)
  set_target_properties(wasm_runtime_tests PROPERTIES SUFFIX .js)
  add_test(NAME wasm_runtime_tests
           COMMAND /usr/bin/node --no-experimental-fetch $<TARGET_FILE:wasm_runtime_tests>)
endif()

if(NOT WANDER_HOST_BUILD)
  return()
endif()

# Each native test program (when the native build has them: scripts/test.sh builds them) with
# the tests that read only what the state file holds (the tables
# of the game state stay in the process that ran it), in shards that run side by side.
set(replays
  "game_tests|-GameReplay.AFlagOfZeroPointFiveIsReadAsItStands:PortalReplay.AFullTableEndsTheScanAtItsLastRecord"
  "world_tests|-*MapLines.*:WorldLoaders.TileNumbersFollowTheModificationTimesOfTheFiles"
  "app_tests|BundledWorldPlay.*")
set(shards 4)
foreach(replay ${replays})
  string(REPLACE "|" ";" parts "${replay}")
  list(GET parts 0 program)
  list(GET parts 1 filter)
  if(NOT EXISTS ${WANDER_HOST_BUILD}/tests/${program})
    message(STATUS "No ${program} in ${WANDER_HOST_BUILD}: its replays against node are left out")
    continue()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME node_${program}_${shard}
             COMMAND ${WANDER_HOST_BUILD}/tests/${program} --gtest_filter=${filter})
    set_tests_properties(node_${program}_${shard} PROPERTIES
      ENVIRONMENT "WANDER_GAME_COMMAND=${node_command};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}"
      TIMEOUT 300)
  endforeach()
endforeach()

# The replay corpus (tests/replays) played by the WebAssembly program under node, each end
# compared by the native wander-tools replay.
add_test(NAME node_replay_corpus
         COMMAND ${CMAKE_COMMAND} -DTOOLS=${WANDER_HOST_BUILD}/tools/wander_tools/wander-tools
                 "-DPROGRAM=${node_command}" -DWORK=${PROJECT_BINARY_DIR}/replay_corpus
                 -P ${PROJECT_SOURCE_DIR}/tests/replays/replay_corpus.cmake)
set_tests_properties(node_replay_corpus PROPERTIES TIMEOUT 300)

# The page in headless Chromium, against the site served on 127.0.0.1. Without a browser the
# tests skip, except under CI=true, where that fails.
set(browser_cases Route Failure Folder HostileWorld Idle Touch Gamepad Layout Access)
list(APPEND browser_cases WorldFile Embed Offline)  # world files and recordings, embedding, offline
foreach(case ${browser_cases})
  add_test(NAME browser_${case}
           COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/web/browser_tests.py
                   --site ${PROJECT_BINARY_DIR}/site --native ${WANDER_HOST_BUILD}/src/wander
                   --tools ${WANDER_HOST_BUILD}/tools/wander_tools/wander-tools
                   --drive-c ${WANDER_HOST_BUILD}/drive_c ${case}Tests)
  set_tests_properties(browser_${case} PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
endforeach()

# A world published as a site and as one file, played in headless Chromium.
add_test(NAME browser_Publish
         COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/web/publish_tests.py
                 --site ${PROJECT_BINARY_DIR}/site --native ${WANDER_HOST_BUILD}/src/wander
                 --tools ${WANDER_HOST_BUILD}/tools/wander_tools/wander-tools
                 --drive-c ${WANDER_HOST_BUILD}/drive_c)
set_tests_properties(browser_Publish PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
