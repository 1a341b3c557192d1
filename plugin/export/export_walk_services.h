#pragma once
// What the export's walk asks of the host's own prototype links
// (tp_sketchLinkedArtboard, tp_sketchLinkedBack).
#include "plugin/host/layer_links.h"
