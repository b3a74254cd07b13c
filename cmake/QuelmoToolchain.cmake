# Compiler, linker, sanitizer and cache settings shared by every target.

set(QUELMO_SANITIZE "address" CACHE STRING "Sanitizer build: address (ASan+UBSan), thread, or none")
set_property(CACHE QUELMO_SANITIZE PROPERTY STRINGS address thread none)
set(QUELMO_TEST_FILTER "" CACHE STRING "Regular expression: compile only the test files it matches (developer builds)")

# Unity builds: a target's sources compile in batches, so the headers and the
# template instances they share are compiled once per batch instead of once per
# file. A target whose files clash opts out with
# set_target_properties(<target> PROPERTIES UNITY_BUILD OFF), a file with the
# source property SKIP_UNITY_BUILD_INCLUSION.
set(QUELMO_UNITY "default" CACHE STRING "Unity builds: ON, OFF, or default (what measured fastest for the configuration)")
set(QUELMO_UNITY_BATCH 12 CACHE STRING "Sources per unity batch of a library")
set(QUELMO_UNITY_TEST_BATCH 8 CACHE STRING "Sources per unity batch of a test program")

if(NOT CMAKE_BUILD_TYPE)
  if(QUELMO_SANITIZE STREQUAL "none")
    set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
  else()
    set(CMAKE_BUILD_TYPE Sanitize CACHE STRING "" FORCE)
  endif()
endif()

if(QUELMO_UNITY STREQUAL "default")
  if(QUELMO_SANITIZE STREQUAL "none")
    set(QUELMO_UNITY_ENABLED OFF)
  else()
    set(QUELMO_UNITY_ENABLED ON)
  endif()
else()
  set(QUELMO_UNITY_ENABLED ${QUELMO_UNITY})
endif()

# The sanitizer builds' optimisation. Under ASan+UBSan everything builds at
# -O0: against -O1 the libraries compile in 29% less CPU time and the test
# programs in a third less, while the whole suite runs 9% longer, so a cold
# build-and-test on two cores is about three minutes shorter. Under TSan -O0
# compiles no faster and runs slower, so that build stays at -O1. Both keep
# -g1, which costs no measurable time, so reports name file and line. The
# libFuzzer build (QUELMO_FUZZ, below) stays at -O1, where it runs its inputs
# several times faster.
if(QUELMO_SANITIZE STREQUAL "address" AND NOT QUELMO_FUZZ)
  set(_quelmo_sanitize_optimization "-O0")
else()
  set(_quelmo_sanitize_optimization "-O1")
endif()
set(CMAKE_CXX_FLAGS_SANITIZE "${_quelmo_sanitize_optimization} -g1 -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_SANITIZE "${_quelmo_sanitize_optimization} -g1 -fno-omit-frame-pointer")
# Extra optimisation and debug-info flags of the test programs (and their
# precompiled header), after the configuration's: -DQUELMO_TEST_OPTIMIZATION=-O1,
# say, to try a test against optimised test code.
set(QUELMO_TEST_OPTIMIZATION "" CACHE STRING "Optimisation and debug-info flags of the test programs, after the configuration's")
set(_quelmo_test_flags "${QUELMO_TEST_OPTIMIZATION}")
# A plain variable of the same name shadows the cache entry for the targets.
separate_arguments(QUELMO_TEST_OPTIMIZATION UNIX_COMMAND "${_quelmo_test_flags}")

find_program(QUELMO_LLD ld.lld)
if(QUELMO_LLD)
  add_link_options(-fuse-ld=lld)
endif()

find_program(QUELMO_CCACHE ccache)
# QUELMO_CPU_LOG: a file that records the CPU seconds of every compile (see
# scripts/measure-build), which stay comparable on a busy machine.
set(QUELMO_CPU_LOG "" CACHE FILEPATH "Record the CPU time of every compile in this file")
set(_launcher)
if(QUELMO_CPU_LOG)
  list(APPEND _launcher "${CMAKE_SOURCE_DIR}/scripts/cpu-time" "${QUELMO_CPU_LOG}")
endif()
if(QUELMO_CCACHE)
  list(APPEND _launcher "${QUELMO_CCACHE}")
endif()
if(_launcher)
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()
# Paths in debug info relative to the tree, so a clone elsewhere hits the cache.
add_compile_options("-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=." "-fdebug-prefix-map=${CMAKE_BINARY_DIR}=build")

# One set of definitions for every target (httplib's follow the distribution's package).
add_compile_definitions(CPPHTTPLIB_OPENSSL_SUPPORT CPPHTTPLIB_ZLIB_SUPPORT CPPHTTPLIB_BROTLI_SUPPORT
                        SIMDJSON_THREADS_ENABLED=1)

# The libFuzzer build (clang, build/fuzz): every library gets coverage
# instrumentation; see fuzz/CMakeLists.txt.
option(QUELMO_FUZZ "Build the libFuzzer programs (clang only)" OFF)
if(QUELMO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUELMO_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
else()
  # Each library links exactly what it uses. Not in the fuzz build: clang links the
  # sanitizer runtimes into programs only, so libraries keep their symbols undefined.
  add_link_options(-Wl,-z,defs)
endif()
# A library's calls to its own functions, and the addresses of them its tables hold, bind
# to its own definitions when it is linked: the loader then looks up by name only what a
# library takes from the others, where it used to search every loaded library for each of
# a library's own functions at start. Data keeps its one definition across libraries.
set(CMAKE_SHARED_LINKER_FLAGS "${CMAKE_SHARED_LINKER_FLAGS} -Wl,-Bsymbolic-functions")

if(QUELMO_SANITIZE STREQUAL "address")
  # UBSan without its null and alignment checks: together they instrument every
  # member access and cost a third of the configuration's compile time, while
  # ASan already stops at every null dereference and x86-64 reads misaligned
  # values correctly.
  set(_san -fsanitize=address,undefined -fno-sanitize=alignment,null -fno-sanitize-recover=all)
  add_compile_options(${_san})
  add_link_options(${_san})
  add_compile_definitions(QUELMO_SANITIZER_ADDRESS=1)
elseif(QUELMO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(QUELMO_SANITIZER_THREAD=1)
endif()

# Warnings for our own code; applied per target by the helpers in QuelmoTargets.
set(QUELMO_WARNINGS -Wall -Wextra -Werror -Wno-error=deprecated-declarations)
# GCC 12 at -O3 reports "literal" + std::string&& as an overlapping memcpy, from
# inside the standard library: a known false positive of -Wrestrict that says
# nothing about our code, so it is off.
list(APPEND QUELMO_WARNINGS -Wno-restrict)
if(QUELMO_SANITIZE STREQUAL "none")
  # The same expression inlined at -O2 also trips -Wstringop-overflow with a bound
  # beyond any object ("literal" + std::to_string(i)), and -Warray-bounds on the
  # moved-from temporary of a push_back; both stay warnings.
  list(APPEND QUELMO_WARNINGS -Wno-error=stringop-overflow -Wno-error=array-bounds)
endif()
if(QUELMO_FUZZ)
  # The g++ builds hold the code to -Werror; clang's own warnings only inform here.
  set(QUELMO_WARNINGS -Wall -Wextra -Wno-unknown-warning-option)
elseif(NOT QUELMO_SANITIZE STREQUAL "none")
  # GCC's known false positives under the sanitizers stay warnings.
  list(APPEND QUELMO_WARNINGS -Wno-error=maybe-uninitialized -Wno-error=stringop-overflow
       -Wno-error=array-bounds -Wno-error=stringop-overread)
endif()
if(QUELMO_UNITY_ENABLED)
  # In a unity batch every source is an included file, so GCC takes a class of a
  # source that uses the source's anonymous namespace for one of a header.
  list(APPEND QUELMO_WARNINGS -Wno-subobject-linkage)
endif()
