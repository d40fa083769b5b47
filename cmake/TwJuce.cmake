# JUCE is compiled exactly once, into tw_juce. Consumers get its include paths and
# definitions through INTERFACE properties, never the juce:: module targets themselves,
# which would make every consumer compile the modules again.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
pkg_check_modules(TW_SYS REQUIRED IMPORTED_TARGET libpng libjpeg freetype2 fontconfig)

# An instrumented build (sanitizers, fuzzing) may link the framework as a plain build of the same
# sources compiled it, instead of compiling it once more with the instrumentation: the framework is
# by far the longest compile, its code is not ours to check, and the sanitizers' run-time still
# watches every allocation it makes.  -DTW_JUCE_LIBRARY=<plain build dir>/libtw_juce.a
set(TW_JUCE_LIBRARY "" CACHE FILEPATH "The framework library of a plain build of these sources, linked instead of compiling it here")
if(TW_JUCE_LIBRARY)
  if(NOT EXISTS ${TW_JUCE_LIBRARY})
    message(FATAL_ERROR "TW_JUCE_LIBRARY: ${TW_JUCE_LIBRARY} is missing; build that tree first")
  endif()
  add_library(tw_juce_prebuilt STATIC IMPORTED)
  set_target_properties(tw_juce_prebuilt PROPERTIES IMPORTED_LOCATION ${TW_JUCE_LIBRARY})
  add_library(tw_juce INTERFACE)
  set(_juce_public INTERFACE)
  # What the framework's module targets would have added to the link (zlib from its core module;
  # the rest comes in below for both ways).
  target_link_libraries(tw_juce INTERFACE tw_juce_prebuilt z)
else()
  add_library(tw_juce STATIC)
  set(_juce_public PUBLIC)
  target_link_libraries(tw_juce PRIVATE
    juce::juce_core juce::juce_events juce::juce_graphics juce::juce_data_structures
    juce::juce_gui_basics juce::juce_gui_extra)
endif()

set(TW_JUCE_DEFS
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_USE_CURL=1
  JUCE_WEB_BROWSER=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_XRANDR=1
  JUCE_USE_XINERAMA=1
  JUCE_USE_XCURSOR=1
  JUCE_USE_FONTCONFIG=1
  JUCE_USE_FREETYPE=1
  JUCE_INCLUDE_PNGLIB_CODE=0
  JUCE_INCLUDE_JPEGLIB_CODE=0
  JUCE_INCLUDE_ZLIB_CODE=0
  LINUX=1
  JUCE_MODULE_AVAILABLE_juce_core=1
  JUCE_MODULE_AVAILABLE_juce_events=1
  JUCE_MODULE_AVAILABLE_juce_graphics=1
  JUCE_MODULE_AVAILABLE_juce_data_structures=1
  JUCE_MODULE_AVAILABLE_juce_gui_basics=1
  JUCE_MODULE_AVAILABLE_juce_gui_extra=1)
target_compile_definitions(tw_juce ${_juce_public} ${TW_JUCE_DEFS})
if(NOT TW_JUCE_LIBRARY)
  target_compile_options(tw_juce PRIVATE -w)
endif()
if(TW_SANITIZE AND NOT TW_JUCE_LIBRARY)
  # The framework's own code trips UndefinedBehaviorSanitizer in places we do not own (its GIF
  # decoder indexes with negative offsets); AddressSanitizer stays on for it.
  target_compile_options(tw_juce PRIVATE -fno-sanitize=undefined,float-cast-overflow)
endif()
if(TW_SANITIZE)
  # The framework opens the X libraries with dlopen and closes them at shut-down, which hides
  # where their process-lifetime allocations came from. Linked directly they stay loaded, and
  # the leak checker can attribute (and the suppressions file ignore) them.
  target_link_libraries(tw_juce ${_juce_public} -Wl,--no-as-needed X11 Xext Xrandr Xinerama Xcursor Xrender -Wl,--as-needed)
endif()

# The headers of the modules and JuceHeader.h.
set(TW_JUCE_HEADER_DIR ${CMAKE_BINARY_DIR}/juce_header)
file(WRITE ${TW_JUCE_HEADER_DIR}/JuceHeader.h.in
"#pragma once
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>
#if ! DONT_SET_USING_JUCE_NAMESPACE
using namespace juce;
#endif
")
configure_file(${TW_JUCE_HEADER_DIR}/JuceHeader.h.in ${TW_JUCE_HEADER_DIR}/JuceHeader.h COPYONLY)

target_include_directories(tw_juce SYSTEM INTERFACE /usr/share/juce/modules ${TW_JUCE_HEADER_DIR})
if(NOT TW_JUCE_LIBRARY)
  target_include_directories(tw_juce PRIVATE ${TW_JUCE_HEADER_DIR})
endif()
# curl is loaded on its first call, not at start (platform/LateCurl.cpp): only its headers are
# taken from the package at build time.
add_library(tw_latecurl STATIC ${CMAKE_SOURCE_DIR}/platform/LateCurl.cpp)
target_include_directories(tw_latecurl SYSTEM PUBLIC $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(tw_latecurl PUBLIC ${CMAKE_DL_LIBS})
target_link_libraries(tw_juce ${_juce_public} PkgConfig::TW_SYS tw_latecurl Threads::Threads ${CMAKE_DL_LIBS} rt)

# A precompiled header for the project's own code, shared by every library.
add_library(tw_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
target_link_libraries(tw_pch PUBLIC tw_juce)
target_precompile_headers(tw_pch PUBLIC ${TW_JUCE_HEADER_DIR}/JuceHeader.h)

# The instrumented builds check the product's code. The tests' own code (and the gallery's) is
# compiled plain there: it is most of those builds' compile time, and the sanitizers' runtime,
# linked into every program, still watches every allocation and every call into our libraries.
# Plain code needs a precompiled header made without the sanitizers.
if(TW_SANITIZE)
  add_library(tw_pch_tests STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(tw_pch_tests PUBLIC tw_juce)
  target_compile_options(tw_pch_tests PRIVATE -fno-sanitize=all)
  target_precompile_headers(tw_pch_tests PUBLIC ${TW_JUCE_HEADER_DIR}/JuceHeader.h)
endif()
function(tw_test_code target)
  if(TW_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
    target_precompile_headers(${target} REUSE_FROM tw_pch_tests)
  else()
    target_precompile_headers(${target} REUSE_FROM tw_pch)
  endif()
endfunction()
