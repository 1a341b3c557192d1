/*
 * Names the list data source's three stored fields and resets them to an empty source with no
 * file, address or JSON path.
 */
#include "plugin/model/data_list.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelDataList, TDModel, (ModelOptions{}), field("type", &TDModelDataList::type),
                   field("fileNameOrUrl", &TDModelDataList::fileNameOrUrl),
                   field("jsonPathToList", &TDModelDataList::jsonPathToList))

void TDModelDataList::fillDefaultValues() {
  TDModel::fillDefaultValues();
  type = 0;
  fileNameOrUrl.reset();
  jsonPathToList.reset();
}

}  // namespace zelto
