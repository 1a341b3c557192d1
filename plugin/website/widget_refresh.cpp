/*
 * Clears the first enabled fill of a widget shape, then hands its snippet to the shared web
 * renderer at the layer's frame size and dims the layer while the render runs. The render answers
 * asynchronously: the callback re-finds the layer through a weak pointer, restores full opacity,
 * and installs the picture as a stretched image fill only if nothing relevant changed meanwhile.
 */
#include "plugin/website/widget_refresh.h"

#include "platform/sketch/export_host.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/shapes.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/website/web_to_image.h"

namespace zelto {
namespace {

// Same key the market sheet stores code under.
constexpr const char* kSnippetKey = "widgetSnippet";
// The host's own fill-type numbers.
constexpr int kFillTypeColour = 0;
constexpr int kFillTypePattern = 4;
constexpr int kPatternTile = 0;
constexpr int kPatternFill = 1;

// A missing or non-string value yields an empty string, which the caller treats as no snippet.
std::string snippetOf(const std::shared_ptr<sketch::MSLayer>& layer) {
  const rt::Value value = TPHostAccess::getZeltoModelProperty(kSnippetKey, layer);
  return value.isString() ? value.string() : std::string();
}

std::shared_ptr<sketch::MSStyleFill> firstEnabledFill(const sketch::MSLayer& layer) {
  auto fills = layer.style()->enabledFills();
  return fills.empty() ? nullptr : fills.front();
}

// Colour-space conversion is tried first; if it throws, the bitmap is wrapped unconverted.
std::shared_ptr<sketch::MSImageData> imageData(gfx::Bitmap image) {
  try {
    return sketch::MSImageData::initWithImageConvertColorSpace(image, false);
  } catch (const rt::Exception&) {
    return sketch::MSImageData::initWithImage(std::move(image));
  }
}

}  // namespace

void tp_widgetRefreshImage(const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_widgetRefreshImage]", [&] {
    if (!layer || !tp_isWidget(layer) || !tp_isShape(layer)) return;
    const std::string snippet = snippetOf(layer);
    auto fill = firstEnabledFill(*layer);
    if (!fill) return;
    // The reset happens before the empty-snippet check, so a widget without code is left with a
    // plain colour fill.
    fill->setImage(nullptr);
    fill->setFillType(kFillTypeColour);
    fill->setPatternFillType(kPatternTile);
    if (snippet.empty()) return;
    sketch::setOpacity(*layer, 0.5);
    // A weak pointer keeps a pending render from holding a deleted layer alive.
    std::weak_ptr<sketch::MSLayer> weakLayer = layer;
    TPWebToImage::shared()->generateImageFromSnippet(
        snippet, layer->frame().size(),
        [weakLayer, snippet](std::optional<gfx::Bitmap> image, std::optional<ns::Error> error, bool) {
          auto layer = weakLayer.lock();
          if (!layer) return;
          // Opacity is restored before the error check so every answer, failed or not, undoes the
          // 0.5 dimming.
          sketch::setOpacity(*layer, 1.0);
          if (error || !image) return;
          // The layer may have changed while the page rendered.
          if (snippetOf(layer) != snippet || !layer->parentGroup()) return;
          auto fill = firstEnabledFill(*layer);
          if (!fill) return;
          fill->setImage(imageData(std::move(*image)));
          fill->setFillType(kFillTypePattern);
          fill->setPatternFillType(kPatternFill);
        });
  });
}

}  // namespace zelto
