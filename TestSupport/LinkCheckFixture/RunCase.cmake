# cmake -DCASE=<case> -DEXPECT=<accept|reject> -DMESSAGE=<text> -DFIXTURE_DIR=...
#       -DWORK_DIR=... -DQUELMO_CMAKE_DIR=... -DGENERATOR=... -DC_COMPILER=... -P RunCase.cmake
# Configures a check fixture afresh and checks that its check accepted or
# rejected the configuration, with the expected message.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${FIXTURE_DIR}" -B "${WORK_DIR}" -G "${GENERATOR}"
          "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DQUELMO_CMAKE_DIR=${QUELMO_CMAKE_DIR}" "-DLINK_CASE=${CASE}"
          "-DINCLUDE_CASE=${CASE}"
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
# CMake wraps long messages; compare with the blanks folded.
string(REGEX REPLACE "[ \t\r\n]+" " " _flat "${_err}")
string(FIND "${_flat}" "${MESSAGE}" _found)
if(EXPECT STREQUAL "accept")
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "configuration of case ${CASE} failed:\n${_err}")
  endif()
else()
  if(_rc EQUAL 0)
    message(FATAL_ERROR "configuration of case ${CASE} passed although it should fail with: ${MESSAGE}")
  endif()
  if(_found EQUAL -1)
    message(FATAL_ERROR "case ${CASE} failed without the message '${MESSAGE}':\n${_err}")
  endif()
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
