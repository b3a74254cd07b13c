# The font files the text system uses come from Debian packages (fonts-dejavu-core,
# fonts-open-sans, fonts-font-awesome). Each is checked against its SHA-256 at
# configure time, so a changed package cannot silently change every measured
# text, and copied into bin/Fonts beside the libraries.
include_guard(GLOBAL)

set(_quelmo_fonts
  "dejavu/DejaVuSans.ttf" abdc775b21b1bc470d50c97e790d276f2054b7504e56e5bd3e64f48d68582322
  "dejavu/DejaVuSans-Bold.ttf" 0d977336a6d5fba34eab8e3199eb218327161b5143749f802982c2bc34df0c96
  "open-sans/OpenSans-Regular.ttf" e64e508b2aa2880f907e470c4550980ec4c0694d103a43f36150ac3f93189bee
  "open-sans/OpenSans-Bold.ttf" 5894a3649b213cf5b2d673b6e7a871815fd1d120fa68a463592f27db14eae323
  "open-sans/OpenSans-Semibold.ttf" aa3b0ef53db12e3d45094030cac0e69d384e44cc5978643dd4390041cad546e2
  "open-sans/OpenSans-Light.ttf" cf5f5184c1441a1660aa52526328e9d5c2793e77b6d8d3a3ad654bdb07ab8424
  "open-sans/OpenSans-Italic.ttf" a54dc8488f8193bf30c3820cf6f261f911f9d328d699e1a1b8042641554cec70
  "font-awesome/fontawesome-webfont.ttf" aa58f33f239a0fb02f5c7a6c45c043d7a9ac9a093335806694ecd6d4edc0d6a8)

set(QUELMO_FONT_ROOT "/usr/share/fonts/truetype" CACHE PATH "Where the Debian font packages put their files")
set_property(GLOBAL PROPERTY QUELMO_FONTS "${_quelmo_fonts}")

# quelmo_open_sans_faces(FONTS SOURCES): the four Open Sans faces of the brand
# text (Light, Regular, Semibold, Bold) for a bundle that ships them: FONTS as
# QuelmoCopyFonts.cmake takes them ("file,sha256,..."), SOURCES their files in
# the Debian package, for a copying command's dependencies.
function(quelmo_open_sans_faces fonts_var sources_var)
  get_property(_all GLOBAL PROPERTY QUELMO_FONTS)
  set(_fonts)
  set(_sources)
  foreach(_face Light Regular Semibold Bold)
    list(FIND _all "open-sans/OpenSans-${_face}.ttf" _at)
    math(EXPR _sha_at "${_at} + 1")
    list(GET _all ${_sha_at} _sha)
    list(APPEND _fonts "OpenSans-${_face}.ttf" "${_sha}")
    list(APPEND _sources "${QUELMO_FONT_ROOT}/open-sans/OpenSans-${_face}.ttf")
  endforeach()
  string(REPLACE ";" "," _fonts "${_fonts}")
  set(${fonts_var} "${_fonts}" PARENT_SCOPE)
  set(${sources_var} "${_sources}" PARENT_SCOPE)
endfunction()
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/bin/Fonts")
set(SOURCE_DIR "${QUELMO_FONT_ROOT}")
set(DEST_DIR "${CMAKE_BINARY_DIR}/bin/Fonts")
set(FONTS "${_quelmo_fonts}")
include("${CMAKE_CURRENT_LIST_DIR}/QuelmoCopyFonts.cmake")
unset(SOURCE_DIR)
unset(DEST_DIR)
unset(FONTS)
