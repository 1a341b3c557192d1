#pragma once
// What the panel and tool verbs share: the views a user can reach now and
// typing into a field as a user does.
#include <memory>
#include <string>
#include <vector>

#include "apps/zelto-sim/steps.h"

namespace appkit {
class NSTextField;
class NSView;
}  // namespace appkit

namespace zelto::sim {

// The current document's window, the sheet on it, the popovers shown and
// the application's other windows, front first.
std::vector<std::shared_ptr<appkit::NSView>> reachableRoots(Scene& scene);

// The first view under the roots of class T whose identifier, or title for
// a button, is `name`; throws, naming `what`, when there is none.
template <class T>
std::shared_ptr<T> reachable(Scene& scene, const std::string& name, const char* what);

// Selects the field's text, types `text` over it (Return after it when
// `enter`) and leaves the field; throws when it cannot be edited now.
void typeInto(const std::shared_ptr<appkit::NSTextField>& field, const std::string& text, bool enter);

}  // namespace zelto::sim
