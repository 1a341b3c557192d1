#pragma once
// Classes register with the runtime when first used. Hosts call this at
// start-up so that every foundation class is found by name from the outset.
namespace ns {

void registerFoundationClasses();

}  // namespace ns
