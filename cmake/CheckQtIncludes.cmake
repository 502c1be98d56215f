# cmake -DROOT=<source dir> -P CheckQtIncludes.cmake
# Fails when a Qt header is included outside the desktop folders (src/wizard,
# src/ui, src/app's window entry, their tests and the desktop test support):
# the core stays free of Qt.
file(GLOB_RECURSE _files RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp ${ROOT}/bench/*.cpp)
set(_bad "")
foreach(f ${_files})
  if(f MATCHES "^(src/wizard|src/ui|tests/wizard|tests/ui|bench/ui)/" OR f STREQUAL "tests/support/QtTestMain.cpp" OR f STREQUAL "tests/support/DialogRecorder.h"
     OR f MATCHES "^src/app/Window")
    continue()
  endif()
  file(STRINGS ${ROOT}/${f} _hits REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
  if(_hits)
    list(APPEND _bad "${f}")
  endif()
endforeach()
if(_bad)
  message(FATAL_ERROR "Qt headers outside the desktop folders: ${_bad}")
endif()
