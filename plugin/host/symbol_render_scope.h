#pragma once
// What a symbol render in progress tells the code it runs: its nesting
// depth (`tp_isRenderingSymbol`) and the overrides of the instances being
// rendered. Both are per thread: the host renders symbols on whatever
// thread it likes, and a render on one thread must not change what a
// layout on another does.
#include "platform/runtime/value.h"

namespace zelto {

// This thread's overrides stack, outermost first.
rt::Value& tp_symbolOverridesOfThisThread();
void tp_pushSymbolOverrides(const rt::Value& overrides);
void tp_popSymbolOverrides();
// The outermost instance's overrides on this thread; null when nothing
// renders here.
rt::Value tp_outermostSymbolOverrides();

// Raises tp_isRenderingSymbol and pushes the overrides for its lifetime,
// so a render that ends by an exception leaves both as it found them.
class SymbolRenderScope {
 public:
  explicit SymbolRenderScope(const rt::Value& overrides);
  ~SymbolRenderScope();
  SymbolRenderScope(const SymbolRenderScope&) = delete;
  SymbolRenderScope& operator=(const SymbolRenderScope&) = delete;
};

}  // namespace zelto
