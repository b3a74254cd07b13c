# The credential pairs of the legacy web back end (HTTP Basic) and of the token
# endpoint (client id and secret), test and production: build settings, so no
# source holds them. The defaults are development values that the local
# listing service accepts; release builds set their own. Included by the data
# layer and by the listing service, which checks what the data layer sends.
set(QUELMODAL_LEGACY_USER_TEST "qmTst1" CACHE STRING "Legacy web-service user, test (6 characters)")
set(QUELMODAL_LEGACY_PASSWORD_TEST "devTst08" CACHE STRING "Legacy web-service password, test (8 characters)")
set(QUELMODAL_LEGACY_USER_PROD "qmPrd1" CACHE STRING "Legacy web-service user, production (6 characters)")
set(QUELMODAL_LEGACY_PASSWORD_PROD "devPrdPassword16" CACHE STRING
    "Legacy web-service password, production (16 characters)")
set(QUELMODAL_TOKEN_CLIENT_ID_TEST "devtestclient0000000000026" CACHE STRING
    "Token-endpoint client id, test (26 characters)")
set(QUELMODAL_TOKEN_CLIENT_SECRET_TEST "devTestClientSecret-for-the-local-listing-service51"
    CACHE STRING "Token-endpoint client secret, test (51 characters)")
set(QUELMODAL_TOKEN_CLIENT_ID_PROD "devprodclient0000000000026" CACHE STRING
    "Token-endpoint client id, production (26 characters)")
set(QUELMODAL_TOKEN_CLIENT_SECRET_PROD "devProdClientSecret-for-the-local-listing-service-52"
    CACHE STRING "Token-endpoint client secret, production (52 characters)")

# Each part has its fixed length and comes from one 64-character alphabet, so
# it goes into a C++ text literal unchanged.
foreach(_pair
    "LEGACY_USER_TEST;6" "LEGACY_PASSWORD_TEST;8" "LEGACY_USER_PROD;6" "LEGACY_PASSWORD_PROD;16"
    "TOKEN_CLIENT_ID_TEST;26" "TOKEN_CLIENT_SECRET_TEST;51" "TOKEN_CLIENT_ID_PROD;26"
    "TOKEN_CLIENT_SECRET_PROD;52")
  list(GET _pair 0 _name)
  list(GET _pair 1 _length)
  string(LENGTH "${QUELMODAL_${_name}}" _actual)
  if(NOT _actual EQUAL _length)
    message(FATAL_ERROR "QUELMODAL_${_name} must be ${_length} characters long")
  endif()
  if(NOT "${QUELMODAL_${_name}}" MATCHES "^[A-Za-z0-9_-]+$")
    message(FATAL_ERROR "QUELMODAL_${_name} may hold only A-Z, a-z, 0-9, \"-\" and \"_\"")
  endif()
endforeach()

# quelmo_service_credentials_header(TARGET OUTPUT NAMESPACE): writes the pairs
# into a generated header (OUTPUT, below the binary folder's generated/) that
# only TARGET includes.
function(quelmo_service_credentials_header target output namespace)
  set(QUELMO_CREDENTIALS_NAMESPACE "${namespace}")
  set(_generated "${CMAKE_CURRENT_BINARY_DIR}/generated")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/ServiceCredentials.hpp.in" "${_generated}/${output}" @ONLY)
  target_include_directories(${target} PRIVATE "${_generated}")
endfunction()
