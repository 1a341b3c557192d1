/*
 * Keeps a per-thread stack of symbol overrides, and a scope object that pairs each push with
 * raising the render depth.
 */
#include "plugin/host/symbol_render_scope.h"

#include "plugin/host/flags.h"

namespace zelto {

rt::Value& tp_symbolOverridesOfThisThread() {
  thread_local rt::Value stack = rt::Value::Array{};
  return stack;
}

void tp_pushSymbolOverrides(const rt::Value& overrides) {
  tp_symbolOverridesOfThisThread().mutableArray().push_back(overrides);
}

void tp_popSymbolOverrides() {
  auto& stack = tp_symbolOverridesOfThisThread().mutableArray();
  // Popping an empty stack does nothing.
  if (!stack.empty()) stack.pop_back();
}

rt::Value tp_outermostSymbolOverrides() { return tp_symbolOverridesOfThisThread().at(0); }

SymbolRenderScope::SymbolRenderScope(const rt::Value& overrides) {
  ++tp_isRenderingSymbol;
  // A null override set is pushed as an empty dictionary.
  tp_pushSymbolOverrides(overrides.isNull() ? rt::Value(rt::Value::Dictionary{}) : overrides);
}

SymbolRenderScope::~SymbolRenderScope() {
  tp_popSymbolOverrides();
  --tp_isRenderingSymbol;
}

}  // namespace zelto
