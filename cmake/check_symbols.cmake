# What a game layer calls, checked when its library is built:
#   cmake -DARCHIVE=<library> -DNM=<nm> -DLAYER=<name> -DSTAMP=<file> -P this.
# The game's layers reach the machine only through the seam: a call of the C library's files,
# environment, clock, processes or standard streams, or of the standard library's files, clocks
# and streams, fails the build, naming the rule, the symbol and the object that calls it.
# Touches STAMP when none is called.
cmake_minimum_required(VERSION 3.25)

# Each rule and the undefined symbols (demangled) that break it, as regular expressions.
set(rules files environment clock processes streams)
set(rule_files
  "^(fopen|fopen64|freopen|fdopen|fclose|fread|fwrite|fgets|fgetc|getc|fputs|fputc|fprintf|fscanf|fseek|ftell|fflush|tmpfile|remove|rename|unlink|mkdir|rmdir)$"
  "^(open|open64|openat|openat64|creat|read|write|pread|pwrite|close|lseek|stat|stat64|lstat|fstat|fstatat|access|opendir|readdir|readdir64|closedir|getdents64|mmap|inotify_init1|inotify_add_watch)$"
  "^std::filesystem::"
  "^std::(__cxx11::)?basic_(i|o)?fstream<"
  "^std::basic_filebuf<")
set(rule_environment "^(getenv|secure_getenv|setenv|putenv|unsetenv|clearenv|environ)$")
set(rule_clock
  "^(time|clock|clock_gettime|gettimeofday|localtime|localtime_r|gmtime|gmtime_r|mktime|ftime)$"
  "^std::chrono::(_V2::)?(system_clock|steady_clock|high_resolution_clock)::now\\(\\)")
set(rule_processes
  "^(system|popen|pclose|fork|vfork|execl|execlp|execle|execv|execvp|execvpe|posix_spawn|posix_spawnp|wait|waitpid|kill|raise|signal|sigaction|exit|_exit|_Exit|abort|atexit|dlopen|dlsym)$")
set(rule_streams
  "^(stdin|stdout|stderr|printf|vprintf|puts|putchar|getchar|scanf|perror)$"
  "^std::(cin|cout|cerr|clog|wcin|wcout|wcerr|wclog)$"
  "^std::ios_base::Init::Init\\(\\)")
set(rule_text_files "the C library's and the standard library's files")
set(rule_text_environment "the environment")
set(rule_text_clock "the host's clock")
set(rule_text_processes "processes and the program's end")
set(rule_text_streams "the standard streams")

execute_process(COMMAND ${NM} -u -C -A ${ARCHIVE} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not list the symbols of ${ARCHIVE}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(problems "")
foreach(line IN LISTS lines)
  # "archive:object:                 U symbol"
  if(NOT line MATCHES "^[^:]*:([^:]*):[ \t]+U[ \t]+(.*)$")
    continue()
  endif()
  set(object ${CMAKE_MATCH_1})
  set(symbol ${CMAKE_MATCH_2})
  string(REGEX REPLACE "@.*$" "" symbol "${symbol}")
  # The checked and the standard-conforming forms of a call are the call (__fprintf_chk is
  # fprintf, __isoc99_sscanf is sscanf).
  string(REGEX REPLACE "^__(.*)_chk$" "\\1" symbol "${symbol}")
  string(REGEX REPLACE "^__isoc99_" "" symbol "${symbol}")
  foreach(rule IN LISTS rules)
    foreach(pattern IN LISTS rule_${rule})
      if(symbol MATCHES "${pattern}")
        list(APPEND problems "${object}: ${symbol}: the ${LAYER} layer does not use ${rule_text_${rule}} (only the seam, platform/*.hpp, reaches the machine)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(REMOVE_DUPLICATES problems)
  list(JOIN problems "\n  " report)
  message(FATAL_ERROR "Layering broken (cmake/check_symbols.cmake):\n  ${report}")
endif()
file(TOUCH ${STAMP})
