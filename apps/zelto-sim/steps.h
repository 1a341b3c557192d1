#pragma once
// The scenario's verbs: one table of rows (verb → step), each file adding
// the rows of its own verbs beside their code:
//
//   namespace { const bool kLayoutRows = addSteps({{"pin", pin}, {"stack", stack}}); }
//
// The files compile together, a few per unit, so a name at file scope
// (anonymous namespace included) must be unique among them: the table
// is named after its file.
//
// The simulator runs a step by looking its verb up here; the verbs of each
// file are listed at the top of that file.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "apps/zelto-sim/trace.h"
#include "platform/runtime/value.h"

namespace gfx {
struct Rect;
}  // namespace gfx

namespace sketch {
class MSDocument;
class MSLayer;
}  // namespace sketch

namespace zelto::sim {

// What a step may use of the running scenario.
class Scene {
 public:
  virtual ~Scene() = default;
  virtual Trace& trace() = 0;
  // The current document; throws when none is open.
  virtual std::shared_ptr<sketch::MSDocument> document() const = 0;
  // The first layer of that name on any page of the current document;
  // throws when there is none.
  virtual std::shared_ptr<sketch::MSLayer> layer(const rt::Value& name) const = 0;
  // The step's "path", read from the scenario's folder when relative.
  virtual std::string inputPath(const rt::Value& step) const = 0;
  // The step's "path" for a file it writes: into the output folder when
  // one is given.
  virtual std::string outputPath(const rt::Value& step) const = 0;
  // Traces the undo events of a document the scenario opened.
  virtual void watchUndo(const std::shared_ptr<sketch::MSDocument>& document) = 0;
};

using Step = std::function<void(Scene& scene, const rt::Value& step)>;

// Always true, for use as a static initialiser. A verb added twice is a
// programming error and ends the process.
bool addSteps(std::initializer_list<std::pair<std::string_view, Step>> rows);
// The step of `verb`; null for a verb no file added.
const Step* stepFor(const std::string& verb);

// A frame as a trace writes it: [x, y, width, height].
rt::Value rectValue(const gfx::Rect& r);

}  // namespace zelto::sim
