# cmake -DLINK_CASE=<case> -DEXPECT=<accept|reject> -DFIXTURE_DIR=... -DWORK_DIR=...
#       -DQUELMO_CMAKE_DIR=... -DGENERATOR=... -DC_COMPILER=... -P RunCase.cmake
# Configures the fixture afresh and checks that the link check accepted or
# rejected the configuration, with its message.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${FIXTURE_DIR}" -B "${WORK_DIR}" -G "${GENERATOR}"
          "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DQUELMO_CMAKE_DIR=${QUELMO_CMAKE_DIR}" "-DLINK_CASE=${LINK_CASE}"
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
set(_message "Link check: QMNetwork links QMCore, which its row of the link table does not list")
# CMake wraps long messages; compare with the blanks folded.
string(REGEX REPLACE "[ \t\r\n]+" " " _flat "${_err}")
string(FIND "${_flat}" "${_message}" _found)
if(EXPECT STREQUAL "accept")
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "configuration of case ${LINK_CASE} failed:\n${_err}")
  endif()
else()
  if(_rc EQUAL 0)
    message(FATAL_ERROR "configuration of case ${LINK_CASE} passed although QMNetwork links QMCore")
  endif()
  if(_found EQUAL -1)
    message(FATAL_ERROR "case ${LINK_CASE} failed without the link-check message:\n${_err}")
  endif()
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
