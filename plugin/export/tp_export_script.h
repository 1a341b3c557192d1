#pragma once
// The embedded export script, kept whole as one text of the plug-in.

namespace zelto {

class TPExportScript {
 public:
  // Stores the script's complete text in `tp_exportScript`.
  static void loadScript();
};

}  // namespace zelto
