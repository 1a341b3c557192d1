#pragma once
// Detaching symbol instances for export and for other tools: the host's
// detach keeps the overrides; the plug-in's data is carried onto the new
// group, and masters get a covering "Background" (or their children's
// constraints stashed) so the group keeps the master's frame. While a
// collection runs (export_keys.h) everything added to masters is recorded.
#include <memory>

namespace sketch {
class MSLayer;
}

namespace zelto {

// Levels 0 to 30 below the entry layer are processed.
inline constexpr int kMaxDetachLevel = 30;

// Each answers what stands where the layer stood afterwards.
std::shared_ptr<sketch::MSLayer> zeltoDetachSymbolForExport(const std::shared_ptr<sketch::MSLayer>& layer);
std::shared_ptr<sketch::MSLayer> zeltoApiDetachSymbolRecursive(const std::shared_ptr<sketch::MSLayer>& layer, bool recursive);
std::shared_ptr<sketch::MSLayer> tp_detachSymbolKeepingOverridesRecursive(const std::shared_ptr<sketch::MSLayer>& layer,
                                                                         bool recursive, bool forceSymbolBg);
// Only instances whose master carries plug-in layout are detached.
std::shared_ptr<sketch::MSLayer> tp_detachForThirdPartiesAndForceSymbolBg(const std::shared_ptr<sketch::MSLayer>& layer,
                                                                         bool force);
std::shared_ptr<sketch::MSLayer> tp_detachAllSymbolsManually(const std::shared_ptr<sketch::MSLayer>& layer, bool recursive,
                                                            bool forceSymbolBg, bool isPrepareForExport,
                                                            int recursionLevel);

// The host's detach (first of its three calls the instance answers); the
// instance itself when it answers none.
std::shared_ptr<sketch::MSLayer> tp_detachSymbol(const std::shared_ptr<sketch::MSLayer>& instance);
void tp_symbolMasterAddBackgroundForce(const std::shared_ptr<sketch::MSLayer>& master, bool force);
bool tp_hasZeltoLayout(const std::shared_ptr<sketch::MSLayer>& layer);
bool tp_sublayerHasConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
bool tp_hasLayersWithNegConstraints(const std::shared_ptr<sketch::MSLayer>& layer);
// Fixed width and height flags turned on from enabled size constraints,
// on every descendant (not the layer itself).
void tp_prepareConstraintsForDetach(const std::shared_ptr<sketch::MSLayer>& layer);
void tp_translateConstraintsToSketchResizingAsPossible(const std::shared_ptr<sketch::MSLayer>& layer);
void tp_restoreComponentFromMaster(const std::shared_ptr<sketch::MSLayer>& group,
                                   const std::shared_ptr<sketch::MSLayer>& master);

// The manual detach the plug-in menu's detach commands run.
void registerExportSymbolDetach();

}  // namespace zelto
