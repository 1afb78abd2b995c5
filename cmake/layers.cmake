# The layers of the code, written once. Each row is one library of src/: its name (the target is
# wander_<name>), its folder below src/, the layers it builds on, its kind, and the builds that
# make it. src/CMakeLists.txt makes the libraries and their links from these rows, and
# cmake/check_layers.cmake checks every file's includes, and the game layers' symbols, by them.
#
# Kinds:
#   seam  the platform's headers (platform/*.hpp), the one part of platform/ every layer sees
#   game  the game's own layers: they include the standard library, the seam and the layers they
#         build on, and call nothing of the host (no files, environment, clock, processes or
#         standard streams of the C library: check_symbols.cmake)
#   host  the parts of the platform and the program, which may use the host
# Builds: all, native, web, or none (a folder whose files are checked but whose targets are
# made elsewhere: the window module's entry, the web program's).
#
#  name         folder                 builds on                                    kind  builds
set(wander_layers
  "seam       | platform             |                                              | seam | all"
  "runtime    | runtime              | seam                                         | game | all"
  "graphics   | graphics             | runtime                                      | game | all"
  "world      | world                | graphics                                     | game | all"
  "game       | game                 | world                                        | game | all"
  "session    | session              | game                                         | game | all"
  "memory     | platform/memory      | seam                                         | host | all"
  "headless   | platform/headless    | memory                                       | host | all"
  "host       | platform/host        | memory                                       | host | all"
  "keyboard   | platform/keyboard    | seam                                         | host | all"
  "png        | platform/png         | host                                         | host | all"
  "zip        | platform/zip         | seam                                         | host | all"
  "window     | platform/window      | keyboard                                     | host | all"
  "sdl        | platform/sdl         | window png host keyboard                     | host | native"
  "sdl_module | platform/sdl/module  | sdl                                          | host | none"
  "web        | platform/web         | headless png keyboard host                   | host | web"
  "app_common | app/common           | host zip                                     | host | all"
  "app        | app                  | session headless png keyboard window app_common | host | all"
  "app_web    | app/web              | app web zip                                  | host | none")

# Splits the rows into variables: wander_layer_names, and per name layer_<name>_folder,
# layer_<name>_uses (a list), layer_<name>_kind and layer_<name>_builds.
macro(wander_read_layers)
  set(wander_layer_names "")
  foreach(row IN LISTS wander_layers)
    string(REPLACE "|" ";" fields "${row}")
    set(parsed "")
    foreach(field IN LISTS fields)
      string(STRIP "${field}" field)
      list(APPEND parsed "${field}.")  # the dot keeps an empty field in the list
    endforeach()
    list(GET parsed 0 name)
    list(GET parsed 1 folder)
    list(GET parsed 2 uses)
    list(GET parsed 3 kind)
    list(GET parsed 4 builds)
    foreach(field name folder uses kind builds)
      string(REGEX REPLACE "\\.$" "" ${field} "${${field}}")
    endforeach()
    string(REGEX REPLACE " +" ";" uses "${uses}")
    list(APPEND wander_layer_names ${name})
    set(layer_${name}_folder ${folder})
    set(layer_${name}_uses ${uses})
    set(layer_${name}_kind ${kind})
    set(layer_${name}_builds ${builds})
  endforeach()
endmacro()

# All the layers that layer builds on, directly or through others, into the variable out.
function(wander_layer_closure layer out)
  set(seen "")
  set(pending ${layer_${layer}_uses})
  while(pending)
    list(POP_FRONT pending next)
    if(NOT next IN_LIST seen)
      list(APPEND seen ${next})
      list(APPEND pending ${layer_${next}_uses})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()
