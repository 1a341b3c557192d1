/*
 * Finds the views a user could reach right now and types into text fields as a user would, for the
 * panel and tool verbs. reachableRoots lists the top views to search in a fixed order: the
 * document window's sheet, the window's content, shown popovers, then the other windows. reachable
 * walks those roots depth-first in that order and returns the first view of the asked class whose
 * identifier, or button title, matches. typeInto edits a field through its field editor and then
 * leaves it, so the field ends its editing.
 */
#include "apps/zelto-sim/control_driving.h"

#include <functional>

#include "platform/appkit/application.h"
#include "platform/appkit/control.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"

namespace zelto::sim {
namespace {

// Pre-order depth-first search: the root itself is tested before its subviews, and a null root or
// no match yields null.
std::shared_ptr<appkit::NSView> findUnder(const std::shared_ptr<appkit::NSView>& root,
                                          const std::function<bool(const std::shared_ptr<appkit::NSView>&)>& match) {
  if (!root) return nullptr;
  if (match(root)) return root;
  for (const auto& child : root->subviews())
    if (auto found = findUnder(child, match)) return found;
  return nullptr;
}

}  // namespace

std::vector<std::shared_ptr<appkit::NSView>> reachableRoots(Scene& scene) {
  std::vector<std::shared_ptr<appkit::NSView>> roots;
  auto window = scene.document()->window();
  if (window) {
    // The sheet comes before the window's content, so a sheet control wins over a same-named
    // control in the window under it.
    if (auto sheet = window->attachedSheet()) roots.push_back(sheet->contentView());
    roots.push_back(window->contentView());
  }
  for (const auto& popover : appkit::NSPopover::shownPopovers())
    if (auto controller = popover->contentViewController()) roots.push_back(controller->view());
  // The document window is skipped here because its content was already added above.
  for (const auto& other : appkit::NSApplication::shared().windows())
    if (other != window) roots.push_back(other->contentView());
  return roots;
}

template <class T>
std::shared_ptr<T> reachable(Scene& scene, const std::string& name, const char* what) {
  const auto match = [&](const std::shared_ptr<appkit::NSView>& view) {
    // The class test comes first, so a view of another class never matches, even with the right
    // identifier or title.
    auto typed = std::dynamic_pointer_cast<T>(view);
    if (!typed) return false;
    if (view->identifier() == name) return true;
    auto button = std::dynamic_pointer_cast<appkit::NSButton>(view);
    return button && button->title() == name;
  };
  for (const auto& root : reachableRoots(scene))
    if (auto found = findUnder(root, match)) return std::static_pointer_cast<T>(found);
  throw rt::Exception(std::string("no ") + what + " \"" + name + "\" in reach");
}

// The template is defined only in this file, so only these four control classes can be used from
// other files.
template std::shared_ptr<appkit::NSButton> reachable(Scene&, const std::string&, const char*);
template std::shared_ptr<appkit::NSTextField> reachable(Scene&, const std::string&, const char*);
template std::shared_ptr<appkit::NSSegmentedControl> reachable(Scene&, const std::string&, const char*);
template std::shared_ptr<appkit::NSPopUpButton> reachable(Scene&, const std::string&, const char*);

void typeInto(const std::shared_ptr<appkit::NSTextField>& field, const std::string& text, bool enter) {
  auto window = field->window();
  // The checks short-circuit in order: the field editor exists only once the field has become
  // first responder.
  if (!window || !field->isEnabled() || !window->makeFirstResponder(field) || !field->currentEditor())
    throw rt::Exception("the field \"" + field->identifier() + "\" cannot be edited now");
  auto editor = field->currentEditor();
  editor->selectAll();
  // The whole text is selected, so an empty text clears it by deleting the selection.
  if (text.empty())
    editor->deleteBackward();
  else
    editor->insertText(text);
  if (enter) editor->doCommandBySelector("insertNewline:");
  window->makeFirstResponder(nullptr);
}

}  // namespace zelto::sim
