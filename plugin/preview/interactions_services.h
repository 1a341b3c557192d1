#pragma once
// What the live views and the editor share: the editing context, the
// canvas that owns the trees as their delegate, and the state views.
#include "plugin/preview/interactions_canvas_controller.h"  // IWYU pragma: export
#include "plugin/preview/window_context.h"                   // IWYU pragma: export
