#pragma once
// The editor's key and mouse monitors, in least form: installed while the
// listener runs, they see events before the window and pass them on.
#include <memory>

#include "platform/appkit/event_monitor.h"
#include "plugin/preview/interactions_services.h"

namespace zelto {

class TPInteractionsKeyboardListener : public rt::Object {
  RT_CLASS(TPInteractionsKeyboardListener)
 public:
  ~TPInteractionsKeyboardListener() override { stop(); }

  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  void setContext(const std::shared_ptr<TDWindowContext>& context) { context_ = context; }
  // Installs the monitors once.
  void start();
  void stop();
  bool isRunning() const { return monitor_ != 0; }

 private:
  std::weak_ptr<TDWindowContext> context_;
  appkit::NSEventMonitor::Token monitor_ = 0;
};

}  // namespace zelto
