#pragma once

#include <functional>
#include <string>

namespace zelto {

// "<base> <n>" for the first n from `first` whose name is not taken; from 100
// on a number is taken even when in use, so the search always ends.
std::string tp_numberedGroupName(const std::string& base, unsigned long first,
                                 const std::function<bool(const std::string&)>& taken);

}  // namespace zelto
