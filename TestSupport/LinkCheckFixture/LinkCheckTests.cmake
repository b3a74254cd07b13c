# CTest tests (label "Build") that the link check rejects a deliverable linking
# a deliverable its row of the link table does not list, however it links it,
# and a platform stand-in linking outside its row of the platform link table;
# and that the include check rejects an include of a target not linked.
set(_network "Link check: QMNetwork links QMCore, which its row of the link table does not list")
set(_link_cases
  "AcceptsTheLinksOfTheTable|good|accept|"
  "RejectsAPublicLinkOutsideTheRow|public|reject|${_network}"
  "RejectsAPrivateLinkOutsideTheRow|private|reject|${_network}"
  "RejectsAnInterfaceLinkOutsideTheRow|interface|reject|${_network}"
  "RejectsAPlatformLinkOutsideThePlatformRow|platform|reject|Link check: Foundation links Security, which its row of the platform link table does not list"
  "RejectsAPlatformStandInLinkingADeliverable|platform-deliverable|reject|Link check: Security links QMCore, which its row of the platform link table does not list")
set(_include_cases
  "AcceptsIncludesOfLinkedTargets|good|accept|"
  "RejectsAHeaderIncludingATargetItDoesNotLink|cycle|reject|Lower/Lower.hpp includes \"Upper/Upper.hpp\" of Upper, which Lower does not link"
  "RejectsATestIncludingAPrivateLinkOfItsLibrary|private|reject|Upper/Tests/UpperTests.c includes \"Lower/Lower.hpp\" of Lower, which UpperTests does not link")
foreach(_kind Link Include)
  string(TOLOWER "${_kind}" _lower)
  foreach(_case IN LISTS _${_lower}_cases)
    string(REPLACE "|" ";" _case "${_case}")
    list(GET _case 0 _title)
    list(GET _case 1 _variant)
    list(GET _case 2 _expect)
    list(GET _case 3 _message)
    set(_name "${_kind}Check.${_title}")
    add_test(NAME ${_name}
      COMMAND "${CMAKE_COMMAND}" "-DCASE=${_variant}" "-DEXPECT=${_expect}" "-DMESSAGE=${_message}"
              "-DFIXTURE_DIR=${CMAKE_CURRENT_LIST_DIR}/../${_kind}CheckFixture"
              "-DWORK_DIR=${CMAKE_BINARY_DIR}/${_lower}-check/${_variant}"
              "-DQUELMO_CMAKE_DIR=${CMAKE_SOURCE_DIR}/cmake" "-DGENERATOR=${CMAKE_GENERATOR}"
              "-DC_COMPILER=${CMAKE_C_COMPILER}" -P "${CMAKE_CURRENT_LIST_DIR}/RunCase.cmake")
    set_tests_properties(${_name} PROPERTIES LABELS Build)
  endforeach()
endforeach()
