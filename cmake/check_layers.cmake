# The layering of the code's includes, checked at every build: cmake -DROOT=<source> -DSTAMP=<file>
# -P this. The rules come from the layer table (cmake/layers.cmake):
#   - A file of a layer's folder includes headers of the project only from its own layer and the
#     layers it builds on, directly or through others (the seam is below every layer).
#   - The game's layers include no header of the host or of any library beyond the standard one.
#   - Only the window backend (src/platform/sdl), the window backend's own tests and its idle
#     measurement include the window library's headers.
# What the game's layers call is checked on their libraries (cmake/check_symbols.cmake).
# Fails naming every file and include that breaks a rule; touches STAMP when all hold.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
wander_read_layers()

set(sdl_allowed
  "^src/platform/sdl/"
  "^tests/platform/sdl_[a-z_]*_tests\\.cpp$"
  "^bench/window_(idle|floor)\\.cpp$")

# The standard library's headers are the only <...> includes the game's layers may use.
set(standard_headers
  algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv chrono cinttypes
  climits cmath compare concepts cstddef cstdint cstdio cstdlib cstring ctime deque exception
  expected format functional initializer_list iomanip ios iosfwd iostream istream iterator limits
  list map memory mutex new numbers numeric optional ostream queue random ranges ratio set
  source_location span sstream stack stdexcept string string_view system_error tuple
  type_traits typeinfo unordered_map unordered_set utility variant vector)

# The layer of a folder below src/ (the row whose folder is the longest that holds it), into out.
function(layer_of_folder folder out)
  set(best "")
  set(best_length -1)
  foreach(layer IN LISTS wander_layer_names)
    set(candidate ${layer_${layer}_folder})
    if(folder STREQUAL candidate OR folder MATCHES "^${candidate}/")
      string(LENGTH "${candidate}" length)
      if(length GREATER best_length)
        set(best ${layer})
        set(best_length ${length})
      endif()
    endif()
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

foreach(layer IN LISTS wander_layer_names)
  wander_layer_closure(${layer} below)
  set(sees_${layer} ${layer} ${below})
endforeach()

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
  if(file MATCHES "^src/(.*)/[^/]*$")
    layer_of_folder(${CMAKE_MATCH_1} layer)
  elseif(file MATCHES "^src/[^/]*$")
    set(layer "")
  endif()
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
      if(layer_${layer}_kind STREQUAL "game" AND NOT header IN_LIST standard_headers)
        list(APPEND problems "${file}: ${target}: the ${layer} layer uses no host header")
      endif()
    elseif(target MATCHES "^\"(([a-z_]+/)*[a-z_]+)/[a-z_0-9]+\\.hpp\"$")
      layer_of_folder(${CMAKE_MATCH_1} included)
      if(included STREQUAL "" OR NOT included IN_LIST sees_${layer})
        if(included STREQUAL "")
          set(included ${CMAKE_MATCH_1})
        endif()
        list(APPEND problems
             "${file}: ${target}: the ${layer} layer does not build on ${included} (cmake/layers.cmake)")
      elseif(layer_${included}_kind STREQUAL "seam" AND NOT CMAKE_MATCH_1 STREQUAL "platform")
        list(APPEND problems "${file}: ${target}: no layer has the folder ${CMAKE_MATCH_1}")
      endif()
    elseif(NOT file MATCHES "^src/platform/web/")
      list(APPEND problems "${file}: ${target}: the ${layer} layer names headers by their folder")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " report)
  message(FATAL_ERROR "Layering broken (cmake/check_layers.cmake):\n  ${report}")
endif()
file(TOUCH ${STAMP})
