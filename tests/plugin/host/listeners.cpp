/*
 * Defines the runtime class of ExportFrameListener, derived from SketchNotificationsListener, tied
 * to "exportFrameUpdated".
 */
#include "tests/plugin/host/host_fixture.h"

namespace zelto::test {
RT_DEFINE_CLASS(ExportFrameListener, SketchNotificationsListener, "exportFrameUpdated")
}
