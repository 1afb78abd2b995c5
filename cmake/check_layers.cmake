# The layering of the code, checked at every build: cmake -DROOT=<source> -DSTAMP=<file> -P this.
#   - Only the window backend (src/platform/sdl), the window backend's own tests and its idle
#     measurement include the window library's headers.
#   - The game's libraries (runtime, graphics, world, game) and the session include no header of
#     the host or of any library beyond the standard one, and of this project only their own layer,
#     the layers below it and the seam (platform/*.hpp).
# Fails naming every file and include that breaks a rule; touches STAMP when all hold.
cmake_minimum_required(VERSION 3.25)

set(sdl_allowed
  "^src/platform/sdl/"
  "^tests/platform/sdl_[a-z_]*_tests\\.cpp$"
  "^bench/window_idle\\.cpp$")

# Each layer and the project folders its files may include from.
set(layers runtime graphics world game session)
set(allowed_runtime runtime)
set(allowed_graphics runtime graphics)
set(allowed_world runtime graphics world)
set(allowed_game runtime graphics world game)
set(allowed_session runtime graphics world game session)

# The standard library's headers are the only <...> includes the game's layers may use.
set(standard_headers
  algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv chrono cinttypes
  climits cmath compare concepts cstddef cstdint cstdio cstdlib cstring ctime deque exception
  expected format functional initializer_list iomanip ios iosfwd iostream istream iterator limits
  list map memory mutex new numbers numeric optional ostream queue random ranges ratio set
  source_location span sstream stack stdexcept string string_view system_error tuple
  type_traits typeinfo unordered_map unordered_set utility variant vector)

set(problems "")
file(GLOB_RECURSE files RELATIVE ${ROOT}
     ${ROOT}/src/*.cpp ${ROOT}/src/*.hpp ${ROOT}/tools/*.cpp ${ROOT}/tools/*.hpp
     ${ROOT}/tests/*.cpp ${ROOT}/tests/*.hpp ${ROOT}/bench/*.cpp ${ROOT}/bench/*.hpp
     ${ROOT}/fuzz/*.cpp ${ROOT}/fuzz/*.hpp)
foreach(file IN LISTS files)
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(sdl_ok FALSE)
  foreach(pattern IN LISTS sdl_allowed)
    if(file MATCHES "${pattern}")
      set(sdl_ok TRUE)
    endif()
  endforeach()
  set(layer "")
  foreach(candidate IN LISTS layers)
    if(file MATCHES "^src/${candidate}/")
      set(layer ${candidate})
    endif()
  endforeach()
  foreach(line IN LISTS includes)
    string(REGEX MATCH "[<\"][^>\"]*[>\"]" target "${line}")
    if(NOT sdl_ok AND target MATCHES "^[<\"]SDL2?/|^[<\"]SDL[_.a-z]*\\.h")
      list(APPEND problems "${file}: ${target}: only the window backend includes the window library")
    endif()
    if(layer STREQUAL "")
      continue()
    endif()
    if(target MATCHES "^<(.*)>$")
      set(header ${CMAKE_MATCH_1})
      if(NOT header IN_LIST standard_headers)
        list(APPEND problems "${file}: ${target}: the ${layer} layer uses no host header")
      endif()
    elseif(target MATCHES "^\"([a-z_]+)/(.*)\"$")
      set(folder ${CMAKE_MATCH_1})
      set(rest ${CMAKE_MATCH_2})
      if(folder STREQUAL "platform")
        if(rest MATCHES "/")
          list(APPEND problems "${file}: ${target}: the ${layer} layer sees the seam only")
        endif()
      elseif(NOT folder IN_LIST allowed_${layer})
        list(APPEND problems "${file}: ${target}: the ${layer} layer does not include ${folder}/")
      endif()
    else()
      list(APPEND problems "${file}: ${target}: the ${layer} layer names headers by their folder")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " report)
  message(FATAL_ERROR "Layering broken:\n  ${report}")
endif()
file(TOUCH ${STAMP})
