# cmake -DROOT=<source dir> -P CheckLayers.cmake
# Fails when a file under src/ includes a header of its own layer's peers or
# of a higher layer. The layers, lowest first; folders on one line are peers
# and include none of each other. The libraries' include folders make the
# compiler refuse a header of a library that is not linked; this check keeps
# the links themselves pointing downwards, headers no source compiles included.
set(_layers
  "log"
  "platform"
  "base services"
  "access parse"
  "db"
  "schema batch"
  "pipeline schedule"
  "kinds/sqlite kinds/oracle engine verify"
  "factory script"
  "session"
  "wizard"
  "ui"
  "app/help"
  "app")

set(_rank 0)
set(_folders "")
foreach(line ${_layers})
  string(REPLACE " " ";" _peers "${line}")
  foreach(folder ${_peers})
    set(_rank_of_${folder} ${_rank})
    list(APPEND _folders ${folder})
  endforeach()
  math(EXPR _rank "${_rank} + 1")
endforeach()
# Longest folder names first, so that "app/help/X.h" belongs to app/help.
list(SORT _folders COMPARE STRING ORDER DESCENDING)

# The folder of a path below src/, or "" when no layer holds it.
function(_folder_of path out)
  foreach(folder ${_folders})
    string(LENGTH "${folder}/" _len)
    string(SUBSTRING "${path}" 0 ${_len} _head)
    if(_head STREQUAL "${folder}/")
      set(${out} ${folder} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE ${ROOT}/src ${ROOT}/src/*.h ${ROOT}/src/*.cpp)
set(_bad "")
foreach(f ${_files})
  _folder_of("${f}" _own)
  if(_own STREQUAL "")
    list(APPEND _bad "src/${f}: its folder is in no layer")
    continue()
  endif()
  file(STRINGS ${ROOT}/src/${f} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
  foreach(line ${_includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" _inc "${line}")
    _folder_of("${_inc}" _other)
    if(_other STREQUAL "" OR _other STREQUAL _own)
      continue()
    endif()
    if(NOT _rank_of_${_other} LESS _rank_of_${_own})
      list(APPEND _bad "src/${f} (${_own}) includes ${_inc} (${_other})")
    endif()
  endforeach()
endforeach()
if(_bad)
  list(JOIN _bad "\n  " _text)
  message(FATAL_ERROR "Includes against the layers:\n  ${_text}")
endif()
