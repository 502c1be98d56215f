# qm_include_root(<name> <out-var>)
# The include folder of the library <name> made from the current source
# folder: a folder of the build tree that holds one link, named like the
# source folder below src/ (for example "kinds/sqlite"), to that folder. A
# library publishes only this folder, so "kinds/sqlite/X.h" resolves for the
# library itself and for what links it, and a header of a library that is not
# linked (a higher layer, a peer) does not compile.
function(qm_include_root name out)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(_root ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(_parent ${_root}/${_rel} DIRECTORY)
  file(MAKE_DIRECTORY ${_parent})
  file(REMOVE ${_root}/${_rel})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_root}/${_rel} SYMBOLIC)
  set(${out} ${_root} PARENT_SCOPE)
endfunction()

# qm_library(<name> [DEPS <targets>...])
# One static library per source folder; every .cpp of the folder (not of its
# subfolders) belongs to it. Dependencies point downwards only: the library
# sees its own headers and those of what it links, nothing else.
function(qm_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  qm_include_root(${name} _root)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC ${_root} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${_root} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# qm_test(<name> [DEPS <targets>...])
# One test executable per folder under tests/, made of every *.cpp there.
function(qm_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qm_testsupport GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QM_TEST_BINARY_DIR=${CMAKE_BINARY_DIR};QM_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# qm_qt_test(<name> [DEPS <targets>...])
# A test executable of the desktop folders: like qm_test, but its main
# (tests/support/QtTestMain.cpp) creates the QApplication first, on the
# offscreen platform unless QT_QPA_PLATFORM says otherwise.
function(qm_qt_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs} ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qm_testsupport Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QM_TEST_BINARY_DIR=${CMAKE_BINARY_DIR};QM_SOURCE_DIR=${PROJECT_SOURCE_DIR};QT_QPA_PLATFORM=offscreen")
endfunction()
