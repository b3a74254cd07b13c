# Compiler, linker, sanitizer and cache settings shared by every target.

set(QUELMO_SANITIZE "address" CACHE STRING "Sanitizer build: address (ASan+UBSan), thread, or none")
set_property(CACHE QUELMO_SANITIZE PROPERTY STRINGS address thread none)
set(QUELMO_TEST_FILTER "" CACHE STRING "Regular expression: compile only the test files it matches (developer builds)")

if(NOT CMAKE_BUILD_TYPE)
  if(QUELMO_SANITIZE STREQUAL "none")
    set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
  else()
    set(CMAKE_BUILD_TYPE Sanitize CACHE STRING "" FORCE)
  endif()
endif()

# The sanitizer builds stay at -O1 -g1 so two cores finish them in time.
set(CMAKE_CXX_FLAGS_SANITIZE "-O1 -g1 -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_SANITIZE "-O1 -g1 -fno-omit-frame-pointer")

find_program(QUELMO_LLD ld.lld)
if(QUELMO_LLD)
  add_link_options(-fuse-ld=lld)
endif()

find_program(QUELMO_CCACHE ccache)
if(QUELMO_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${QUELMO_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${QUELMO_CCACHE}")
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

if(QUELMO_SANITIZE STREQUAL "address")
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all)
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
if(QUELMO_FUZZ)
  # The g++ builds hold the code to -Werror; clang's own warnings only inform here.
  set(QUELMO_WARNINGS -Wall -Wextra -Wno-unknown-warning-option)
elseif(NOT QUELMO_SANITIZE STREQUAL "none")
  # GCC's known false positives under the sanitizers stay warnings.
  list(APPEND QUELMO_WARNINGS -Wno-error=maybe-uninitialized -Wno-error=stringop-overflow
       -Wno-error=array-bounds -Wno-error=stringop-overread)
endif()
