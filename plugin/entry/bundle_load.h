#pragma once
// What the host runs when it loads the plug-in's bundle.

namespace zelto {

// The class-load steps of the plug-in's classes, in their fixed order;
// TPSketch's comes last and may rely on all the others having run.
void loadBundle();

// The plug-in's scripts: the host runs them for the plug-in's menu
// commands. They hand over the plug-in context, call `start` and then the
// command's class method of TPSketch by name.
void registerPluginScripts();

}  // namespace zelto
