# The web build, configured by emcmake: the game's own libraries, the browser page's program with
# the tools' world builder, and the same program as the native one for node. It leaves out what
# only the host has: the window library, libpng (a small encoder writes the screenshots), the
# other tools (the bundled world comes from a native build, WANDER_WORLD_DRIVE_C) and the native
# tests.
set(WANDER_WORLD_DRIVE_C "" CACHE PATH "Drive C of a native build whose bundled world the page ships")
set(WANDER_HOST_BUILD "" CACHE PATH "A native build folder, whose program and tests the web tests use")
set(WANDER_HOST_INCLUDE /usr/include CACHE PATH "Where the host keeps the header-only libraries")

# Exceptions carry the game's failures to the report at the top.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The header-only libraries of the host (options, JSON), seen through a folder of their own so
# that no other host header reaches the web build.
set(host_headers ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(folder CLI nlohmann)
  if(NOT EXISTS ${host_headers}/${folder})
    file(CREATE_LINK ${WANDER_HOST_INCLUDE}/${folder} ${host_headers}/${folder} SYMBOLIC)
  endif()
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${host_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${host_headers})

add_subdirectory(src)

set(web_source ${PROJECT_SOURCE_DIR}/src/platform/web)

# The host layer is written for Linux; what the web build's C library lacks of it comes from
# small stand-ins of our own (host_shims/ and missing_host_calls.cpp).
target_include_directories(wander_host SYSTEM PRIVATE ${web_source}/host_shims)
target_compile_options(wander_host PRIVATE -include ${web_source}/host_shims/web_host_calls.h)

# The page's program: wander.js and wander.wasm. It waits for keys by suspending on a promise
# (ASYNCIFY), so the browser spends nothing while the game waits.
set(web_app_source ${PROJECT_SOURCE_DIR}/src/app/web)
add_executable(wander_page ${web_app_source}/web_main.cpp ${web_app_source}/page_zip.cpp
                           ${web_app_source}/page_files.cpp ${web_app_source}/page_sources.cpp
                           ${web_app_source}/page_text_screen.cpp ${web_app_source}/page_keys.cpp)
target_link_libraries(wander_page PRIVATE wander_session wander_web wander_zip wander_app
                                          wander_warnings)
set_target_properties(wander_page PROPERTIES OUTPUT_NAME wander SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
target_link_options(wander_page PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  "-sEXPORTED_FUNCTIONS=['_main','_WanderScreenshotPng','_WanderZipDirectory',\
'_WanderWorldLimits','_WanderMapName','_WanderRecordingText','_WanderParseKeys',\
'_WanderParseRecording','_malloc','_free']")

# The page's world builder, for world sources opened in the page: the builder of "wander-tools
# build" (its own files and the few of the tools' core it stands on, with the stand-ins named
# *_web.cpp for its native parts: the page reads no PNG pictures) in a program of its own,
# wander-build.js and wander-build.wasm. It is three times the size of the game's program, and
# the page's program loads it only when sources are opened, so that a built world never waits for
# it. It never waits, so it needs no ASYNCIFY, and it is made for size.
set(tools_source ${PROJECT_SOURCE_DIR}/tools/wander_tools)
set(builder_sources tool_session overlay_drive world_files pictures/pictures pictures/converters
    pictures/render pictures/png_reading_web sources/world_build sources/world_source
    sources/world_source_maps sources/source_files sources/world_walk sources/world_writer
    sources/page_sources_web)
list(TRANSFORM builder_sources PREPEND ${tools_source}/)
list(TRANSFORM builder_sources APPEND .cpp)
add_executable(wander_builder ${web_app_source}/builder_main.cpp ${web_app_source}/page_files.cpp
                              ${web_app_source}/page_sources.cpp ${builder_sources})
target_include_directories(wander_builder PRIVATE ${tools_source})
target_link_libraries(wander_builder PRIVATE wander_session wander_headless wander_host
                      wander_app_common wander_png wander_app wander_web
                      nlohmann_json::nlohmann_json wander_warnings)
target_compile_options(wander_builder PRIVATE -Os)
set_target_properties(wander_builder PROPERTIES OUTPUT_NAME wander-build SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
target_link_options(wander_builder PRIVATE
  -Os --no-entry -sMODULARIZE=1 -sEXPORT_NAME=WanderBuilder -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web "-sEXPORTED_FUNCTIONS=['_WanderBuildSources']")

# The native program's options and headless backend under node, on the host's files.
add_executable(wander_node ${PROJECT_SOURCE_DIR}/src/app/main.cpp ${web_app_source}/no_window.cpp)
target_link_libraries(wander_node PRIVATE wander_app wander_web wander_warnings)
set_target_properties(wander_node PROPERTIES OUTPUT_NAME wander-node SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
target_link_options(wander_node PRIVATE
  -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node)

# The static site: the page, its scripts, the program and the bundled world with its file times
# (its files stored, which the page reads in one pass); the service worker, web manifest and
# icons that let it play offline and be installed; and an example of a page that embeds it.
set(site ${PROJECT_BINARY_DIR}/site)
set(page_names index.html wander_page.js wander_page.css wander_layout.js wander_input.js
               wander_describe.js wander_embed.js wander_worker.js wander.webmanifest
               wander-192.png wander-512.png embed_example.html)
list(TRANSFORM page_names PREPEND ${PROJECT_SOURCE_DIR}/web/ OUTPUT_VARIABLE page_files)
list(TRANSFORM page_names PREPEND ${site}/ OUTPUT_VARIABLE site_outputs)
list(APPEND site_outputs ${site}/wander.js ${site}/wander.wasm ${site}/wander-build.js
                         ${site}/wander-build.wasm)
set(site_commands
  COMMAND ${CMAKE_COMMAND} -E make_directory ${site}
  COMMAND ${CMAKE_COMMAND} -E copy ${page_files} ${site}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:wander_page>
          ${PROJECT_BINARY_DIR}/wander.wasm $<TARGET_FILE:wander_builder>
          ${PROJECT_BINARY_DIR}/wander-build.wasm ${site})
# The world is packed by the native build's wander-tools, as makers pack theirs.
set(host_tools ${WANDER_HOST_BUILD}/tools/wander_tools/wander-tools)
if(WANDER_WORLD_DRIVE_C)
  if(NOT EXISTS ${host_tools})
    message(FATAL_ERROR "The site's world is packed by wander-tools: set WANDER_HOST_BUILD to a "
                        "native build that has it (${host_tools} is missing)")
  endif()
  file(GLOB_RECURSE world_files CONFIGURE_DEPENDS ${WANDER_WORLD_DRIVE_C}/gd/wander/*)
  list(APPEND site_outputs ${site}/world.zip)
  list(APPEND site_commands
    COMMAND ${host_tools} pack --stored --drive-c ${WANDER_WORLD_DRIVE_C} -o ${site}/world.zip)
endif()
add_custom_command(OUTPUT ${site_outputs} ${site_commands}
                   DEPENDS wander_page wander_builder ${page_files} ${world_files}
                   COMMENT "Writing the site into ${site}" VERBATIM)
add_custom_target(site ALL DEPENDS ${site_outputs})

enable_testing()
include(${PROJECT_SOURCE_DIR}/tests/web/web_tests.cmake)
