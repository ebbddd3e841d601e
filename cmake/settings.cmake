# The build-time settings (product origins, realtime domain, live-key prefix)
# live in one file that both this build and the page's build read. A build for
# the tests names another file (the stand-in service's loopback origin); the
# settings shape the content security policy, so only a build can change what
# the page may connect to.
set(QUILLANE_SETTINGS_FILE "${PROJECT_SOURCE_DIR}/config/build-settings.json" CACHE FILEPATH
    "The build-time settings of the program")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUILLANE_SETTINGS_FILE}")
file(READ "${QUILLANE_SETTINGS_FILE}" _quillane_settings)
string(JSON QUILLANE_SERVER_ORIGIN GET "${_quillane_settings}" productServerOrigin)
string(JSON QUILLANE_AUTH_HOST GET "${_quillane_settings}" authHost)
string(JSON QUILLANE_REALTIME_DOMAIN GET "${_quillane_settings}" realtimeDomain)
string(JSON QUILLANE_LIVE_KEY_PREFIX GET "${_quillane_settings}" liveKeyPrefix)
# How long a browser sign-in waits for the browser: 180 s unless the settings
# name another time (the build for the tests against the stand-in service,
# whose system test waits the time-out out).
string(JSON QUILLANE_BROWSER_SIGNIN_TIMEOUT_MS ERROR_VARIABLE _no_timeout GET "${_quillane_settings}"
       browserSignInTimeoutMs)
if(_no_timeout)
  set(QUILLANE_BROWSER_SIGNIN_TIMEOUT_MS 180000)
endif()
# Further connect-src sources, for a build whose service is not served over
# https (the tests' stand-in on loopback). The shipped settings have none.
set(QUILLANE_EXTRA_CONNECT_SOURCES "")
string(JSON _extra_count ERROR_VARIABLE _no_extra LENGTH "${_quillane_settings}" extraConnectSources)
if(NOT _no_extra AND _extra_count GREATER 0)
  math(EXPR _last "${_extra_count} - 1")
  foreach(_index RANGE ${_last})
    string(JSON _source GET "${_quillane_settings}" extraConnectSources ${_index})
    string(APPEND QUILLANE_EXTRA_CONNECT_SOURCES " ${_source}")
  endforeach()
endif()
