#include "plugin/timeline/screen_recorder.h"

namespace zelto {

RT_DEFINE_CLASS(TPScreenRecorder, rt::Object)

void TPScreenRecorder::startRecording() {}
void TPScreenRecorder::stopRecording() {}

}  // namespace zelto
