/*
 * Tries "<base> <n>" upward from first; with first 1 and "Group 1" taken, base "Group" yields
 * "Group 2".
 */
#include "plugin/panel/group_names.h"

namespace zelto {

std::string tp_numberedGroupName(const std::string& base, unsigned long first,
                                 const std::function<bool(const std::string&)>& taken) {
  for (unsigned long n = first;; ++n) {
    std::string name = base + " " + std::to_string(n);
    if (n >= 100 || !taken(name)) return name;
  }
}

}  // namespace zelto
