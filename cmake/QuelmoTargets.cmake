# Helpers for the repeated target shapes. Sources are collected from the
# target's folder (everything but Tests/), so adding a file needs no edit here.

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
set(CMAKE_BUILD_RPATH "${CMAKE_BINARY_DIR}/bin")
set(QUELMO_TEST_HOME_ROOT "${CMAKE_BINARY_DIR}/test-homes")
file(MAKE_DIRECTORY "${QUELMO_TEST_HOME_ROOT}")

function(_quelmo_collect_sources out dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  list(FILTER _srcs EXCLUDE REGEX "/Tests/")
  list(FILTER _srcs EXCLUDE REGEX "/Resources/")
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

function(_quelmo_unity target batch)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${QUELMO_UNITY_ENABLED} UNITY_BUILD_BATCH_SIZE ${batch})
endfunction()

function(_quelmo_common target)
  file(RELATIVE_PATH _folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  quelmo_include_folder(${target} "${_folder}")
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_compile_options(${target} PRIVATE ${QUELMO_WARNINGS})
  target_link_libraries(${target} PRIVATE Threads::Threads)
  _quelmo_unity(${target} ${QUELMO_UNITY_BATCH})
endfunction()

# quelmo_platform_library(NAME [LINKS platform-libs...] [PRIVATE_LINKS third-party...])
function(quelmo_platform_library name)
  cmake_parse_arguments(A "" "" "LINKS;PRIVATE_LINKS" ${ARGN})
  if(NOT DEFINED QUELMO_PLATFORM_LINKS_${name})
    message(FATAL_ERROR "${name} has no row in the platform link table (cmake/QuelmoDeliverables.cmake)")
  endif()
  _quelmo_collect_sources(_srcs "${CMAKE_CURRENT_SOURCE_DIR}")
  add_library(${name} SHARED ${_srcs})
  _quelmo_common(${name})
  target_link_libraries(${name} PUBLIC ${A_LINKS} PRIVATE ${A_PRIVATE_LINKS} ${CMAKE_DL_LIBS})
  set_property(GLOBAL APPEND PROPERTY QUELMO_PLATFORM_TARGETS ${name})
endfunction()

# quelmo_deliverable(NAME [EXECUTABLE|STATIC] [PLATFORM platform-libs...] [PRIVATE_LINKS third-party...])
# STATIC makes a module of another deliverable (the application's Construct
# and UINavigation): a static library its owner links, not one of its own.
# Links exactly the deliverables its row of the link table names; LINKS narrows
# that to the ones given (each must be in the row) while the others of the row
# are not built yet.
function(quelmo_deliverable name)
  cmake_parse_arguments(A "EXECUTABLE;STATIC" "" "PLATFORM;PRIVATE_LINKS" ${ARGN})
  if(NOT DEFINED QUELMO_LINKS_${name})
    message(FATAL_ERROR "${name} is not a deliverable of the link table")
  endif()
  _quelmo_collect_sources(_srcs "${CMAKE_CURRENT_SOURCE_DIR}")
  # The deliverables of the row that exist so far (the application links what is built).
  set(_links)
  foreach(l IN LISTS QUELMO_LINKS_${name})
    if(TARGET ${l})
      list(APPEND _links ${l})
    endif()
  endforeach()
  set(_code ${name})
  if(A_EXECUTABLE)
    # Everything but main() is one object library, which the program and its
    # tests link, so the tests run the program's own compiled code.
    set(_main "${CMAKE_CURRENT_SOURCE_DIR}/main.cpp")
    list(REMOVE_ITEM _srcs "${_main}")
    set(_code ${name}Objects)
    add_library(${_code} OBJECT ${_srcs})
    add_executable(${name} "${_main}")
    _quelmo_common(${name})
    target_link_libraries(${name} PRIVATE ${_code})
  elseif(A_STATIC)
    add_library(${name} STATIC ${_srcs})
  else()
    add_library(${name} SHARED ${_srcs})
  endif()
  _quelmo_common(${_code})
  target_link_libraries(${_code} PUBLIC ${_links} ${A_PLATFORM} PRIVATE ${A_PRIVATE_LINKS})
  set_property(GLOBAL APPEND PROPERTY QUELMO_DELIVERABLE_TARGETS ${_code})
endfunction()

# quelmo_tests(TARGET [LINKS extra...]): Tests/*.cpp of this folder become
# <TARGET>Tests, every test case a CTest test of its own process.
function(quelmo_tests target)
  cmake_parse_arguments(A "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/Tests/*.cpp")
  # Tests/Programs/ holds helper programs the tests start; their folder builds them.
  list(FILTER _srcs EXCLUDE REGEX "/Tests/Programs/")
  # A developer's build may compile only the test files it works on.
  if(QUELMO_TEST_FILTER)
    list(FILTER _srcs INCLUDE REGEX "${QUELMO_TEST_FILTER}")
  endif()
  if(NOT _srcs)
    return()
  endif()
  set(exe ${target}Tests)
  add_executable(${exe} ${_srcs})
  file(RELATIVE_PATH _folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/Tests")
  quelmo_include_folder(${exe} "${_folder}")
  target_include_directories(${exe} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_compile_options(${exe} PRIVATE ${QUELMO_WARNINGS} ${QUELMO_TEST_OPTIMIZATION})
  set(_code ${target})
  if(TARGET ${target}Objects)
    set(_code ${target}Objects)
  endif()
  target_link_libraries(${exe} PRIVATE ${_code} QuelmoTestSupport ${A_LINKS})
  # Exported symbols let call-stack lines name the program's own functions.
  set_target_properties(${exe} PROPERTIES POSITION_INDEPENDENT_CODE OFF ENABLE_EXPORTS ON)
  target_precompile_headers(${exe} REUSE_FROM QuelmoTestPch)
  _quelmo_unity(${exe} ${QUELMO_UNITY_TEST_BATCH})
  set(_labels ${target})
  get_property(_platform GLOBAL PROPERTY QUELMO_PLATFORM_TARGETS)
  if(target IN_LIST _platform)
    list(APPEND _labels Platform)
    set_property(GLOBAL APPEND PROPERTY QUELMO_PLATFORM_TEST_TARGETS ${exe})
  endif()
  set(_env
    "QUELMO_TEST_HOME_ROOT=${QUELMO_TEST_HOME_ROOT}"
    "QUELMO_HOME=${QUELMO_TEST_HOME_ROOT}/unset"
    "TZ=Europe/Zurich" "LANG=en_US.UTF-8" "LC_ALL="
    "QUELMO_BIN_DIR=${CMAKE_BINARY_DIR}/bin" "QUELMO_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/TestSupport/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "ASAN_OPTIONS=detect_leaks=1"
    # No second's sleep before each test process ends: the quiescence checks
    # already fail a test whose threads still work at its end.
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:atexit_sleep_ms=0:suppressions=${CMAKE_SOURCE_DIR}/TestSupport/tsan.supp")
  # Each test case still runs in a process of its own, forked by the program's
  # fork server from the state main() begins with (TestSupport/ForkServer.hpp).
  set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/bin/quelmo-test-launch")
  add_dependencies(${exe} quelmo-test-launch)
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  # Properties with list values are set after discovery by a script of our own,
  # since gtest_discover_tests flattens lists.
  set(_props "${CMAKE_CURRENT_BINARY_DIR}/${exe}_properties.cmake")
  file(WRITE "${_props}"
    "if(DEFINED ${exe}_TESTS)\n"
    "  set_tests_properties(\${${exe}_TESTS} PROPERTIES LABELS [==[${_labels}]==] ENVIRONMENT [==[${_env}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_props}")
endfunction()

# quelmo_resource_bundle(TARGET BUNDLE_NAME SOURCE_DIR): copies SOURCE_DIR to
# bin/<BUNDLE_NAME>.bundle beside the built programs whenever TARGET builds.
function(quelmo_resource_bundle target bundle dir)
  set(_dest "${CMAKE_BINARY_DIR}/bin/${bundle}.bundle")
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS "${dir}/*")
  set(_stamp "${CMAKE_CURRENT_BINARY_DIR}/${bundle}.bundle.stamp")
  add_custom_command(OUTPUT "${_stamp}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${_dest}"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${dir}" "${_dest}"
    COMMAND ${CMAKE_COMMAND} -E touch "${_stamp}"
    DEPENDS ${_files}
    COMMENT "Copying resource bundle ${bundle}.bundle")
  add_custom_target(${target}_${bundle}_bundle DEPENDS "${_stamp}")
  add_dependencies(${target} ${target}_${bundle}_bundle)
endfunction()

# quelmo_benchmark(NAME SOURCES... LINKS ...): a Google Benchmark program.
function(quelmo_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${QUELMO_WARNINGS})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${A_LINKS})
  set_property(GLOBAL APPEND PROPERTY QUELMO_BENCHMARK_TARGETS ${name})
endfunction()
