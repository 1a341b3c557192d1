#pragma once
// Stand-in entries of the export script under its live entry names, until
// the script itself is built: each page entry exports the chosen artboards
// (a detached copy of each symbol instance, one screen and one image per
// artboard) into the page's package and reports through TPExport; the
// layer entry writes the selected layer's package.
namespace zelto {

void registerStubExportEntries();
void removeStubExportEntries();

}  // namespace zelto
