#pragma once
// The states list's nib, "TPStatesListViewController": its owner is the
// list controller, whose outlets it connects. A hidden header bar (title
// and mode selector) over the outline, whose one column makes its cells
// from the cell prototype of the same nib.
namespace zelto {

// Registers the nib once; again after the registry was reset.
void registerStatesListNib();

}  // namespace zelto
