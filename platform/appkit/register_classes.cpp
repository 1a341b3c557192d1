/*
 * Calls staticClass on a fixed list of classes, covering responders, views, windows, menus,
 * controls, text, layers, collection views, controllers, toolbars and web views, and discards each
 * result, so only the call itself matters. For NSPopover, that class comes from the
 * RT_DEFINE_CLASS in popover.cpp, which names NSResponder as its base and lists the selectors it
 * exposes.
 */
#include "platform/appkit/register_classes.h"

#include "platform/appkit/alert.h"
#include "platform/appkit/appearance.h"
#include "platform/appkit/application.h"
#include "platform/appkit/attributed_string.h"
#include "platform/appkit/collection_view.h"
#include "platform/appkit/color.h"
#include "platform/appkit/constraint.h"
#include "platform/appkit/control.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/shimmer_view.h"
#include "platform/appkit/slider.h"
#include "platform/appkit/stack_view.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/toolbar_item.h"
#include "platform/appkit/view.h"
#include "platform/appkit/web_view.h"
#include "platform/appkit/wk_web_view.h"

namespace appkit {

void registerClasses() {
  // NSResponder comes first, ahead of NSPopover, whose RT_DEFINE_CLASS names it as the base class.
  NSResponder::staticClass();
  NSView::staticClass();
  NSWindow::staticClass();
  NSApplication::staticClass();
  NSMenu::staticClass();
  NSMenuItem::staticClass();
  NSAlert::staticClass();
  NSEvent::staticClass();
  NSImage::staticClass();
  NSAttributedString::staticClass();
  NSMutableAttributedString::staticClass();
  NSColor::staticClass();
  NSAppearance::staticClass();
  NSCursor::staticClass();
  NSTrackingArea::staticClass();
  CALayer::staticClass();
  CAGradientLayer::staticClass();
  NSControl::staticClass();
  NSButton::staticClass();
  NSPopUpButton::staticClass();
  NSSegmentedControl::staticClass();
  NSSlider::staticClass();
  NSTextView::staticClass();
  NSTextField::staticClass();
  NSSecureTextField::staticClass();
  NSFormatter::staticClass();
  NSNumberFormatter::staticClass();
  NSImageView::staticClass();
  ShimmerView::staticClass();
  NSProgressIndicator::staticClass();
  NSStackView::staticClass();
  NSClipView::staticClass();
  NSScrollView::staticClass();
  NSCollectionView::staticClass();
  NSCollectionViewItem::staticClass();
  NSCollectionViewLayout::staticClass();
  NSCollectionViewFlowLayout::staticClass();
  NSViewController::staticClass();
  // Its entry carries selectors such as showRelativeToRect:ofView:preferredEdge:, close and
  // performClose:, as listed by its RT_DEFINE_CLASS.
  NSPopover::staticClass();
  NSLayoutConstraint::staticClass();
  NSNib::staticClass();
  NSStoryboard::staticClass();
  NSToolbarItem::staticClass();
  NSToolbar::staticClass();
  NSWindowController::staticClass();
  NSTableCellView::staticClass();
  WebView::staticClass();
  WebFrame::staticClass();
  // Each class appears once; putting another class on this list also needs its header among the
  // includes above.
  WKWebView::staticClass();
}

}  // namespace appkit
