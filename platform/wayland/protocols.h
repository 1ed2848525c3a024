// The generated client code of the protocols beyond the core one. The layer
// shell names an argument `namespace`, a C++ keyword, so it is renamed while
// its header is read.
#pragma once

#include <wayland-client.h>

#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
