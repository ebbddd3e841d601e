# The build-time settings (product origins, realtime domain, live-key prefix)
# live in one file that both this build and the page's build read.
set(QUILLANE_SETTINGS_FILE "${PROJECT_SOURCE_DIR}/config/build-settings.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUILLANE_SETTINGS_FILE}")
file(READ "${QUILLANE_SETTINGS_FILE}" _quillane_settings)
string(JSON QUILLANE_SERVER_ORIGIN GET "${_quillane_settings}" productServerOrigin)
string(JSON QUILLANE_AUTH_HOST GET "${_quillane_settings}" authHost)
string(JSON QUILLANE_REALTIME_DOMAIN GET "${_quillane_settings}" realtimeDomain)
string(JSON QUILLANE_LIVE_KEY_PREFIX GET "${_quillane_settings}" liveKeyPrefix)
