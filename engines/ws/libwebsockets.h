#pragma once

// The library's header names types that OpenSSL 3 has deprecated, so this has to come before any header of OpenSSL's.
// A deprecated call still draws its warning.
#undef OPENSSL_NO_DEPRECATED

#include <libwebsockets.h>
