#pragma once

#include "tools/serve/listener.h"

namespace _kiv::serve {

/// Serves until SIGTERM or SIGINT, each connection in a process of its own. Sessions in progress are aborted then.
void serve(const Settings& settings, Listener& listener);

}  // namespace _kiv::serve
