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

# Folders of the layout, in the order they are added.
set(QUELMO_DELIVERABLE_FOLDERS
  Modules/QMUtils Modules/Groundwork QMCore Modules/QMNetwork Modules/QMServices QuelmoDAL
  Modules/Viewcraft Modules/QMUIUtils QMUserInterface/Frameworks/QMUIBase
  QMUserInterface/Frameworks/QMUIControls QMUserInterface/Frameworks/QMUIViewControllers
  TervoNativeSDK PLXconnect QuelmoApp)

# Fails the configuration when a deliverable links a deliverable its row does not list.
function(quelmo_check_deliverable_links)
  get_property(_targets GLOBAL PROPERTY QUELMO_DELIVERABLE_TARGETS)
  foreach(t IN LISTS _targets)
    get_target_property(_links ${t} LINK_LIBRARIES)
    get_target_property(_ilinks ${t} INTERFACE_LINK_LIBRARIES)
    set(_all)
    foreach(l IN LISTS _links _ilinks)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      if(l IN_LIST QUELMO_DELIVERABLES)
        list(APPEND _all ${l})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES _all)
    foreach(l IN LISTS _all)
      if(NOT l IN_LIST QUELMO_LINKS_${t})
        message(FATAL_ERROR "Link check: ${t} links ${l}, which its row of the link table does not list")
      endif()
    endforeach()
  endforeach()
endfunction()
