# The layer rules hold against planted breaches: a game layer's library that calls the host's
# files, environment and clock fails the symbol check, naming each; a platform file that
# includes the program, and a game file that includes a host header, fail the include check.
#   cmake -DCXX=<compiler> -DAR=<ar> -DNM=<nm> -DSOURCE=<source tree> -DWORK=<folder> -P this
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Builds an archive of one source and runs the symbol check on it as the world layer's.
function(check_archive name text out_status out_report)
  file(WRITE ${WORK}/${name}.cpp "${text}")
  execute_process(COMMAND ${CXX} -std=c++20 -O2 -D_FORTIFY_SOURCE=2 -c ${WORK}/${name}.cpp -o ${WORK}/${name}.o
                  RESULT_VARIABLE built)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "cannot compile the planted ${name}.cpp")
  endif()
  execute_process(COMMAND ${AR} rcs ${WORK}/lib${name}.a ${WORK}/${name}.o)
  execute_process(COMMAND ${CMAKE_COMMAND} -DARCHIVE=${WORK}/lib${name}.a -DNM=${NM} -DLAYER=world
                          -DSTAMP=${WORK}/${name}.stamp -P ${SOURCE}/cmake/check_symbols.cmake
                  RESULT_VARIABLE status ERROR_VARIABLE report)
  set(${out_status} ${status} PARENT_SCOPE)
  set(${out_report} "${report}" PARENT_SCOPE)
endfunction()

set(failures "")
check_archive(planted [=[
#include <chrono>
#include <cstdio>
#include <cstdlib>
long Planted() {
  std::FILE* file = std::fopen("x", "r");
  const char* home = std::getenv("HOME");
  auto now = std::chrono::system_clock::now();
  std::printf("%p", static_cast<void*>(file));  // the checked printf of a fortified build
  return (file != nullptr) + (home != nullptr) + now.time_since_epoch().count();
}
]=] status report)
if(status EQUAL 0)
  list(APPEND failures "the planted host calls passed the symbol check")
endif()
foreach(expected "fopen: the world layer does not use the C library's"
                 "getenv: the world layer does not use the environment"
                 "system_clock::now(): the world layer does not use the host's clock"
                 "printf: the world layer does not use the standard streams")
  string(FIND "${report}" "${expected}" at)
  if(at LESS 0)
    list(APPEND failures "the symbol check did not say \"${expected}\":\n${report}")
  endif()
endforeach()

check_archive(clean [=[
#include <cstring>
#include <string>
std::size_t Clean(const std::string& text) { return std::strlen(text.c_str()); }
]=] status report)
if(NOT status EQUAL 0)
  list(APPEND failures "a layer that calls nothing of the host failed the symbol check:\n${report}")
endif()

# A tree of two planted files, checked by the include rules of the real table.
file(WRITE ${WORK}/root/src/platform/host/planted.cpp "#include \"app/program.hpp\"\n")
file(WRITE ${WORK}/root/src/world/planted.cpp "#include <unistd.h>\n#include \"session/session.hpp\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK}/root -DSTAMP=${WORK}/layers.stamp
                        -P ${SOURCE}/cmake/check_layers.cmake
                RESULT_VARIABLE status ERROR_VARIABLE report)
if(status EQUAL 0)
  list(APPEND failures "the planted includes passed the include check")
endif()
foreach(expected
    "src/platform/host/planted.cpp: \"app/program.hpp\": the host layer does not build on app"
    "src/world/planted.cpp: <unistd.h>: the world layer uses no host header"
    "src/world/planted.cpp: \"session/session.hpp\": the world layer does not build on session")
  string(FIND "${report}" "${expected}" at)
  if(at LESS 0)
    list(APPEND failures "the include check did not say \"${expected}\":\n${report}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
