# Warnings for the project's own code, as errors unless TW_WERROR is off; JUCE headers come in as
# system headers, and JUCE itself compiles without warnings (tw_juce).
option(TW_WERROR "Treat warnings in the project's own code as errors" ON)
set(TW_WARNINGS -Wall -Wextra -Wshadow -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Some sources silence a GCC-only warning by name (#pragma GCC diagnostic); clang knows no such
  # warning and would otherwise say so.
  list(APPEND TW_WARNINGS -Wno-unknown-warning-option)
endif()
if(TW_WERROR)
  list(APPEND TW_WARNINGS -Werror)
endif()

# Instrumented builds compile much slower per translation unit, and most of that time goes into
# the framework's headers and templates that every file of ours instantiates again. Compiled as
# unity builds, a handful of our files share one translation unit. Names in anonymous namespaces
# (and file-scope using-directives) must therefore not clash within a library.
option(TW_UNITY_BUILD "Compile our libraries as unity builds (batches of source files)" OFF)
set(TW_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per translation unit of a unity build")
function(tw_unity target)
  if(TW_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TW_UNITY_BATCH_SIZE})
    # A test fixture in one file's anonymous namespace is a base of the tests defined beside it;
    # in a unity file GCC sees those as included from elsewhere and warns, needlessly (clang has
    # no such warning, nor the option).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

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
    tw_unity(${_name})
  else()
    add_library(${_name} INTERFACE)
    target_include_directories(${_name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${_name} INTERFACE tw_juce ${ARG_DEPS} ${ARG_SYSTEM_LIBS})
  endif()
endfunction()

# tw_test_suite(<folder> DEPS <targets>... [SERIAL <gtest filter>])
# One GoogleTest executable per folder under tests/, registered with CTest. The tests SERIAL names
# run with nothing beside them: they check which window has the display server's keyboard focus,
# which another test's window on the same virtual display could take meanwhile.
function(tw_test_suite folder)
  cmake_parse_arguments(ARG "" "SERIAL" "DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  set(_name test_${folder})
  add_executable(${_name} ${_srcs} ${CMAKE_CURRENT_SOURCE_DIR}/support/TestMain.cpp)
  target_include_directories(${_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${_name} PRIVATE ${ARG_DEPS} tw_testsupport GTest::gtest GTest::gmock)
  target_compile_options(${_name} PRIVATE ${TW_WARNINGS})
  tw_test_code(${_name})
  tw_unity(${_name})
  add_dependencies(tw_tests ${_name})
  # Tests that want a photograph open the build's sample (generated/TwSamplePhoto.h).
  add_dependencies(${_name} tw_sample_photo)
  set(_env "TW_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
  if(TW_SANITIZE)
    # Instrumented, each program runs its tests in one process: starting an instrumented program
    # costs about a second, paid a thousand times over when every test has its own process. The
    # plain builds keep one process per test, so that CTest can pick and report single tests.
    # All of a program's tests then run beside the other programs, the keyboard focus checks too:
    # each program gets a display of its own.
    add_test(NAME ${_name} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/own-display.sh $<TARGET_FILE:${_name}>)
    set_tests_properties(${_name} PROPERTIES ENVIRONMENT "${_env}")
  else()
    if(ARG_SERIAL)
      gtest_discover_tests(${_name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_SERIAL}"
                           PROPERTIES ENVIRONMENT "${_env}")
      gtest_discover_tests(${_name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_SERIAL}"
                           PROPERTIES RUN_SERIAL TRUE ENVIRONMENT "${_env}")
    else()
      gtest_discover_tests(${_name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${_env}")
    endif()
  endif()
endfunction()
