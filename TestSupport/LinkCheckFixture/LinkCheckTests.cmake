# CTest tests (label "Build") that the link check rejects a deliverable linking
# a deliverable its row of the link table does not list, however it links it.
foreach(_pair "AcceptsTheLinksOfTheTable=good:accept" "RejectsAPublicLinkOutsideTheRow=public:reject"
        "RejectsAPrivateLinkOutsideTheRow=private:reject" "RejectsAnInterfaceLinkOutsideTheRow=interface:reject")
  string(REGEX MATCH "^([^=]+)=([^:]+):(.+)$" _ "${_pair}")
  set(_name "LinkCheck.${CMAKE_MATCH_1}")
  add_test(NAME ${_name}
    COMMAND "${CMAKE_COMMAND}" "-DLINK_CASE=${CMAKE_MATCH_2}" "-DEXPECT=${CMAKE_MATCH_3}"
            "-DFIXTURE_DIR=${CMAKE_CURRENT_LIST_DIR}" "-DWORK_DIR=${CMAKE_BINARY_DIR}/link-check/${CMAKE_MATCH_2}"
            "-DQUELMO_CMAKE_DIR=${CMAKE_SOURCE_DIR}/cmake" "-DGENERATOR=${CMAKE_GENERATOR}"
            "-DC_COMPILER=${CMAKE_C_COMPILER}" -P "${CMAKE_CURRENT_LIST_DIR}/RunCase.cmake")
  set_tests_properties(${_name} PROPERTIES LABELS Build)
endforeach()
