/*
 * Passes the version query and the log settings on to libwebsockets, and answers for the API
 * version itself.
 */
#include "engines/ws/libwebsockets.h"
#include "engines/ws/ws_api.h"

const char* ws_get_version() noexcept {
    return lws_get_library_version();
}

const char* ws_get_api_version() noexcept {
    return "1.0.0";
}

void ws_set_log_level(int level_mask, void (*emit)(int level, const char* line)) noexcept {
    lws_set_log_level(level_mask, emit);
}
