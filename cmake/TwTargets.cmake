# Warnings for the project's own code, as errors unless TW_WERROR is off; JUCE headers come in as
# system headers, and JUCE itself compiles without warnings (tw_juce).
option(TW_WERROR "Treat warnings in the project's own code as errors" ON)
set(TW_WARNINGS -Wall -Wextra -Wshadow -Wno-unused-parameter)
if(TW_WERROR)
  list(APPEND TW_WARNINGS -Werror)
endif()

# tw_library(<folder> [DEPS <targets>...] [SYSTEM_LIBS <libs>...])
# One static library per subsystem folder, named tw_<folder>, built from every .cpp in the
# folder (recursively). A folder with no sources yet becomes an interface library so that
# the layering can be declared before the code arrives.
function(tw_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM_LIBS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(_name tw_${folder})
  if(_srcs)
    add_library(${_name} STATIC ${_srcs})
    target_include_directories(${_name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${_name} PUBLIC tw_juce ${ARG_DEPS} ${ARG_SYSTEM_LIBS})
    target_compile_options(${_name} PRIVATE ${TW_WARNINGS})
    target_precompile_headers(${_name} REUSE_FROM tw_pch)
  else()
    add_library(${_name} INTERFACE)
    target_include_directories(${_name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${_name} INTERFACE tw_juce ${ARG_DEPS} ${ARG_SYSTEM_LIBS})
  endif()
endfunction()

# tw_test_suite(<folder> DEPS <targets>...)
# One GoogleTest executable per folder under tests/, registered with CTest.
function(tw_test_suite folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  set(_name test_${folder})
  add_executable(${_name} ${_srcs} ${CMAKE_CURRENT_SOURCE_DIR}/support/TestMain.cpp)
  target_include_directories(${_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${_name} PRIVATE ${ARG_DEPS} tw_testsupport GTest::gtest GTest::gmock)
  target_compile_options(${_name} PRIVATE ${TW_WARNINGS})
  target_precompile_headers(${_name} REUSE_FROM tw_pch)
  gtest_discover_tests(${_name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TW_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
endfunction()
