# Installs the program as a desktop application, under any prefix and DESTDIR:
# the executable, its menu entry and its session autostart entry, the icon set
# in the hicolor theme and the AppStream metadata. CPack packs the same tree as
# a Debian package (cpack -G DEB).
#
# GNUInstallDirs is included at the top of the project, so every folder can
# install its own files (a desktop-shell extension, for one) under the same
# layout, and the package then carries them too.

set(QUILLANE_APP_ID "app.quillane.desktop")
set(QUILLANE_SCREENSHOT_BASE_URL "${QUILLANE_SERVER_ORIGIN}/desktop/screenshots" CACHE STRING
    "Public address of the folder where docs/screenshots is published, for the AppStream metadata")

# One version for the program, its metadata and its package.
file(STRINGS "${PROJECT_SOURCE_DIR}/config/app_identity.h" _quillane_identity_version REGEX "kVersion = ")
if(NOT _quillane_identity_version MATCHES "\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "config/app_identity.h gives another version than the project's ${PROJECT_VERSION}")
endif()
file(STRINGS "${PROJECT_SOURCE_DIR}/data/${QUILLANE_APP_ID}.metainfo.xml.in" _quillane_release REGEX "<release " LIMIT_COUNT 1)
if(NOT _quillane_release MATCHES "version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "the newest release in the AppStream metadata is not ${PROJECT_VERSION}")
endif()

install(TARGETS quillane-desktop RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The icon set, named after the application so the desktop entry, the
# metadata and the running window find the same icon.
set(_quillane_icons "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
foreach(size 32 64 128)
  install(FILES "${PROJECT_SOURCE_DIR}/icons/${size}x${size}.png"
          DESTINATION "${_quillane_icons}/${size}x${size}/apps" RENAME "${QUILLANE_APP_ID}.png")
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/icons/128x128@2x.png"
        DESTINATION "${_quillane_icons}/128x128@2/apps" RENAME "${QUILLANE_APP_ID}.png")
install(FILES "${PROJECT_SOURCE_DIR}/icons/128x128@2x.png"
        DESTINATION "${_quillane_icons}/256x256/apps" RENAME "${QUILLANE_APP_ID}.png")
install(FILES "${PROJECT_SOURCE_DIR}/icons/icon.svg"
        DESTINATION "${_quillane_icons}/scalable/apps" RENAME "${QUILLANE_APP_ID}.svg")

configure_file("${PROJECT_SOURCE_DIR}/data/${QUILLANE_APP_ID}.metainfo.xml.in"
               "${PROJECT_BINARY_DIR}/data/${QUILLANE_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/data/${QUILLANE_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The two desktop entries name the installed executable by its full path, so
# they are written when installing, for the prefix of that install (which
# `cmake --install --prefix` and CPack choose then, not at configure time).
install(CODE "
  set(QUILLANE_APP_ID \"${QUILLANE_APP_ID}\")
  set(QUILLANE_ENTRY_SOURCES \"${PROJECT_SOURCE_DIR}/data\")
  set(QUILLANE_ENTRY_STAGE \"${PROJECT_BINARY_DIR}/data/entries\")
  set(QUILLANE_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(QUILLANE_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(QUILLANE_INSTALL_SYSCONFDIR \"${CMAKE_INSTALL_SYSCONFDIR}\")
")
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/install-desktop-entries.cmake")

# The Debian package.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quillane-desktop")
set(CPACK_PACKAGE_VENDOR "Quillane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quillane Cross-Platform System Clipboard & Universal Sync App")
# Debian's long description: lines of at most 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Keeps every text and image you copy together with the app it came from,\n"
  "and brings the history up in a small picker on Ctrl+Shift+V or from the\n"
  "tray. Copied secrets stay out of the plain history and can go into an\n"
  "end-to-end encrypted vault; signed in, the history syncs with your\n"
  "account. Works in X11 and Wayland sessions.")
set(CPACK_PACKAGE_CONTACT "Quillane")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUILLANE_SERVER_ORIGIN}")
# The libraries come from what the executable links (dpkg-shlibdeps); the
# outside programs it starts are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "wl-clipboard")
# The tray icon needs a StatusNotifierItem host, which GNOME Shell has only
# through this extension.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
