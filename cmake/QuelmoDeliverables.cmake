# The link table: each deliverable and the deliverables of the system it links.
set(QUELMO_LINKS_QuelmoApp QuelmoDAL QMUIViewControllers QMUIBase QMUIControls QMUIUtils Viewcraft
    QMServices QMNetwork Groundwork QMUtils QMCore TervoNativeSDK PLXconnect)
set(QUELMO_LINKS_QMUIViewControllers QMUIBase QMUIControls QuelmoDAL QMUIUtils QMCore)
set(QUELMO_LINKS_QuelmoDAL QMNetwork QMServices QMUtils QMCore)
set(QUELMO_LINKS_QMServices Groundwork QMNetwork QMUtils)
set(QUELMO_LINKS_QMNetwork QMUtils)
set(QUELMO_LINKS_QMUIUtils Groundwork Viewcraft)
set(QUELMO_LINKS_QMUIBase QMCore QMUtils)
set(QUELMO_LINKS_QMUIControls QMCore QMUIBase)
set(QUELMO_LINKS_QMCore "")
set(QUELMO_LINKS_Groundwork "")
set(QUELMO_LINKS_QMUtils "")
set(QUELMO_LINKS_Viewcraft "")
set(QUELMO_LINKS_TervoNativeSDK "")
set(QUELMO_LINKS_PLXconnect "")
set(QUELMO_DELIVERABLES QuelmoApp QMUIViewControllers QuelmoDAL QMServices QMNetwork QMUIUtils QMUIBase
    QMUIControls QMCore Groundwork QMUtils Viewcraft TervoNativeSDK PLXconnect)

# The platform link table: each stand-in and the stand-ins it links. A new
# stand-in adds its row here; quelmo_platform_library refuses one without a row.
set(QUELMO_PLATFORM_LINKS_Foundation "")
set(QUELMO_PLATFORM_LINKS_AdSupport Foundation)
set(QUELMO_PLATFORM_LINKS_AppTrackingTransparency Foundation)
set(QUELMO_PLATFORM_LINKS_Combine Foundation)
set(QUELMO_PLATFORM_LINKS_CommonCrypto "")
set(QUELMO_PLATFORM_LINKS_CoreData Foundation)
set(QUELMO_PLATFORM_LINKS_CoreGraphics Foundation)
set(QUELMO_PLATFORM_LINKS_CoreLocation Foundation)
set(QUELMO_PLATFORM_LINKS_CoreTelephony Foundation)
set(QUELMO_PLATFORM_LINKS_CoreText CoreGraphics Foundation)
set(QUELMO_PLATFORM_LINKS_CryptoKit Foundation)
set(QUELMO_PLATFORM_LINKS_OSLog Foundation)
set(QUELMO_PLATFORM_LINKS_QuartzCore CoreGraphics Foundation)
set(QUELMO_PLATFORM_LINKS_Security Foundation)
set(QUELMO_PLATFORM_LINKS_SystemConfiguration Foundation)
set(QUELMO_PLATFORM_LINKS_UIKit QuartzCore CoreText CoreGraphics Foundation)

# Folders of the layout, in the order they are added.
set(QUELMO_DELIVERABLE_FOLDERS
  Modules/QMUtils Modules/Groundwork QMCore Modules/QMNetwork Modules/QMServices QuelmoDAL
  Modules/Viewcraft Modules/QMUIUtils QMUserInterface/Frameworks/QMUIBase
  QMUserInterface/Frameworks/QMUIControls QMUserInterface/Frameworks/QMUIViewControllers
  TervoNativeSDK PLXconnect QuelmoApp)

# Fails the configuration when a deliverable links a deliverable its row of the
# link table does not list, or a platform stand-in links anything of ours that
# its row of the platform link table does not list.
function(quelmo_check_deliverable_links)
  get_property(_targets GLOBAL PROPERTY QUELMO_DELIVERABLE_TARGETS)
  get_property(_platform GLOBAL PROPERTY QUELMO_PLATFORM_TARGETS)
  foreach(t IN LISTS _targets _platform)
    # The application's code is its object library; its row is the application's.
    string(REGEX REPLACE "Objects$" "" _deliverable "${t}")
    if(t IN_LIST _platform)
      set(_row QUELMO_PLATFORM_LINKS_${t})
      set(_table "platform link table")
      # A stand-in never links a deliverable, and only the stand-ins of its row.
      set(_checked ${QUELMO_DELIVERABLES} ${_platform})
    else()
      set(_row QUELMO_LINKS_${_deliverable})
      set(_table "link table")
      set(_checked ${QUELMO_DELIVERABLES})
    endif()
    get_target_property(_links ${t} LINK_LIBRARIES)
    get_target_property(_ilinks ${t} INTERFACE_LINK_LIBRARIES)
    set(_all)
    foreach(l IN LISTS _links _ilinks)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      if(l IN_LIST _checked)
        list(APPEND _all ${l})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES _all)
    foreach(l IN LISTS _all)
      if(NOT l IN_LIST ${_row})
        message(FATAL_ERROR "Link check: ${t} links ${l}, which its row of the ${_table} does not list")
      endif()
    endforeach()
  endforeach()
endfunction()

# quelmo_include_folder(TARGET FOLDER): the include check attributes the files
# below FOLDER (relative to the source root) to TARGET; a deeper folder of
# another target (a library's Tests/) takes its own files.
function(quelmo_include_folder target folder)
  set_property(TARGET ${target} PROPERTY QUELMO_INCLUDE_FOLDER "${folder}")
  set_property(GLOBAL APPEND PROPERTY QUELMO_INCLUDE_TARGETS ${target})
endfunction()

# The targets a target may use headers of: itself, what it links, and what
# those link publicly, through every level.
function(_quelmo_usable_targets target out)
  set(_seen ${target})
  get_target_property(_queue ${target} LINK_LIBRARIES)
  if(NOT _queue)
    set(_queue)
  endif()
  while(_queue)
    list(POP_FRONT _queue l)
    # $<LINK_ONLY:...> marks a static library's private link: linked, not usable.
    if(l MATCHES "^\\$<" OR NOT TARGET "${l}" OR l IN_LIST _seen)
      continue()
    endif()
    get_target_property(_aliased ${l} ALIASED_TARGET)
    if(_aliased)
      continue()
    endif()
    list(APPEND _seen ${l})
    get_target_property(_next ${l} INTERFACE_LINK_LIBRARIES)
    if(_next)
      list(APPEND _queue ${_next})
    endif()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# Fails the configuration when a file includes a header of a target that the
# target the file belongs to does not link: the include graph and the link
# graph stay one graph, so no header-only cycle or hidden dependency forms.
# QUELMO_INCLUDE_ROOT is the tree the folders are relative to (the source root
# unless set).
function(quelmo_check_includes)
  if(NOT QUELMO_INCLUDE_ROOT)
    set(QUELMO_INCLUDE_ROOT "${CMAKE_SOURCE_DIR}")
  endif()
  get_property(_targets GLOBAL PROPERTY QUELMO_INCLUDE_TARGETS)
  set(_folders)
  foreach(t IN LISTS _targets)
    get_target_property(_f ${t} QUELMO_INCLUDE_FOLDER)
    list(APPEND _folders "${_f}")
    set(_owner_${_f} ${t})
  endforeach()
  # Deepest folders first, so the first prefix that matches owns a path.
  list(SORT _folders COMPARE NATURAL ORDER DESCENDING)
  set(_violations)
  foreach(t IN LISTS _targets)
    get_target_property(_folder ${t} QUELMO_INCLUDE_FOLDER)
    _quelmo_usable_targets(${t} _usable)
    file(GLOB_RECURSE _files "${QUELMO_INCLUDE_ROOT}/${_folder}/*.hpp" "${QUELMO_INCLUDE_ROOT}/${_folder}/*.h"
         "${QUELMO_INCLUDE_ROOT}/${_folder}/*.cpp" "${QUELMO_INCLUDE_ROOT}/${_folder}/*.c")
    foreach(_file IN LISTS _files)
      file(RELATIVE_PATH _rel "${QUELMO_INCLUDE_ROOT}" "${_file}")
      # Only the files this target owns, not those of a deeper folder's target.
      set(_file_owner)
      foreach(_f IN LISTS _folders)
        string(FIND "${_rel}" "${_f}/" _at)
        if(_at EQUAL 0)
          set(_file_owner ${_owner_${_f}})
          break()
        endif()
      endforeach()
      if(NOT _file_owner STREQUAL t)
        continue()
      endif()
      file(STRINGS "${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(_line IN LISTS _lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" _path "${_line}")
        foreach(_f IN LISTS _folders)
          string(FIND "${_path}" "${_f}/" _at)
          if(_at EQUAL 0)
            set(_used ${_owner_${_f}})
            if(NOT _used IN_LIST _usable)
              list(APPEND _violations "${_rel} includes \"${_path}\" of ${_used}, which ${t} does not link")
            endif()
            break()
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
  if(_violations)
    list(JOIN _violations "\n  " _text)
    message(FATAL_ERROR "Include check:\n  ${_text}")
  endif()
endfunction()
