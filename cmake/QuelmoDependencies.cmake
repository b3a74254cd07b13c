# Third-party libraries, each an imported target whose headers are SYSTEM.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(_quelmo_pkg name module)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  add_library(quelmo::${name} ALIAS PkgConfig::${name})
endfunction()

_quelmo_pkg(curl libcurl)
_quelmo_pkg(sqlite sqlite3)
_quelmo_pkg(openssl "libssl;libcrypto")
_quelmo_pkg(simdjson simdjson)
_quelmo_pkg(plist libplist-2.0)
_quelmo_pkg(icu "icu-uc;icu-i18n")
_quelmo_pkg(png libpng)
_quelmo_pkg(jpeg libjpeg)
_quelmo_pkg(httplib cpp-httplib)
_quelmo_pkg(zlib zlib)
_quelmo_pkg(cairo "cairo;cairo-ft")
_quelmo_pkg(freetype freetype2)

find_package(nlohmann_json 3 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

include(GoogleTest)
