#pragma once
// TDModelDataList: the data source of a list.
#include "plugin/model/model.h"

namespace zelto {

class TDModelDataList : public TDModel {
  ZELTO_MODEL(TDModelDataList)
 public:
  // Kind of source: 0 empty list, 1 CSV, 2 JSON, 3 RSS.
  std::int32_t type = 0;
  std::optional<std::string> fileNameOrUrl;   // the source file or address
  std::optional<std::string> jsonPathToList;  // where the list lies in a JSON source

  void fillDefaultValues() override;
};

}  // namespace zelto
