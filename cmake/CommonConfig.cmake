# One interface target carries the language level, warnings and sanitizer
# flags; every target of the project links it.
add_library(pellucid_common INTERFACE)
target_compile_features(pellucid_common INTERFACE cxx_std_20)
target_compile_options(pellucid_common INTERFACE -Wall -Wextra)
# GCC 12 reports std::string insertions as overlapping copies when it
# inlines them at -O2 and above (a false positive of its own optimiser).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(pellucid_common INTERFACE -Wno-restrict)
endif()
target_include_directories(pellucid_common INTERFACE ${PROJECT_SOURCE_DIR}/src)
# Product data for version texts (core/ProductInfo.h). The date honours
# SOURCE_DATE_EPOCH; its day resolution keeps a reconfigure from changing
# the flags, and so rebuilding everything, more than once a day.
set(PELLUCID_BUILD_NUMBER 0 CACHE STRING "Build number shown with the version")
string(TIMESTAMP PELLUCID_BUILD_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP PELLUCID_BUILD_YEAR "%Y" UTC)
target_compile_definitions(pellucid_common INTERFACE
  PELLUCID_VERSION="${PROJECT_VERSION}"
  PELLUCID_BUILD_NUMBER="${PELLUCID_BUILD_NUMBER}"
  PELLUCID_BUILD_DATE="${PELLUCID_BUILD_DATE}"
  "PELLUCID_COPYRIGHT=\"Copyright (C) ${PELLUCID_BUILD_YEAR} The Pellucid developers\"")

if(PELLUCID_SANITIZE)
  # GCC 12 with the sanitizers at -O2 warns that std::variant alternatives of
  # the message formatter may be used uninitialised (a false positive).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(pellucid_common INTERFACE -Wno-maybe-uninitialized)
  endif()
  target_compile_options(pellucid_common INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(pellucid_common INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(pellucid_common INTERFACE _GLIBCXX_ASSERTIONS)
endif()

# ThreadSanitizer for the conversion, watchdog and update threads; it cannot
# be combined with PELLUCID_SANITIZE.
option(PELLUCID_TSAN "Build with ThreadSanitizer" OFF)
if(PELLUCID_TSAN)
  target_compile_options(pellucid_common INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(pellucid_common INTERFACE -fsanitize=thread)
endif()

# Release builds optimise the command line across source files (the passes
# then take the scanner's calls inline). The libraries carry both the
# optimiser's form and plain code, so that the desktop program and the tests
# link them as before: link-time optimisation of Qt's headers only brings
# false warnings.
include(CheckIPOSupported)
check_ipo_supported(RESULT PELLUCID_IPO_SUPPORTED LANGUAGES CXX)
function(pellucid_optimize_across target)
  if(NOT PELLUCID_IPO_SUPPORTED OR PELLUCID_SANITIZE OR PELLUCID_TSAN)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-ffat-lto-objects>)
  endif()
endfunction()

# Adds a library for one folder under src/.
function(pellucid_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC pellucid_common ${ARG_DEPENDS})
    pellucid_optimize_across(${name})
  else()
    # A folder whose sources are still to come.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE pellucid_common ${ARG_DEPENDS})
  endif()
endfunction()
