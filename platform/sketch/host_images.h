#pragma once
// The host application's own images that plug-ins look up by name
// (`NSImage::imageNamed`): the layer list's icons and toggles. Each is a
// small drawn placeholder of its own colour, so two names never answer
// equal pixels.
namespace sketch {

// Registers every host image name; calling it again changes nothing.
void registerHostImages();

}  // namespace sketch
