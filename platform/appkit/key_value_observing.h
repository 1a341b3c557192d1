#pragma once
// Key-value observation of a few properties the host's views announce.
//
// Contract: an observation names the observed object, a key and an
// observer; both are held weakly, so an observation whose observer or
// object is gone is never called and is dropped on the next change.
// `didChangeValueForKey` calls, in the order they were added, the blocks
// observing that key of that object. NSView announces "superview" once per
// change of its superview (a move from one superview to another is one
// change) and "frame" on every frame or rotation change; text fields
// announce "stringValue" when their text is set.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/object.h"

namespace appkit {

using KVOToken = std::uint64_t;
using KVOBlock = std::function<void(const rt::ObjectPtr& object, const std::string& key)>;

KVOToken addObserverForKeyPath(const rt::ObjectPtr& object, std::string key, std::weak_ptr<const void> observer,
                               KVOBlock block);
void removeObserverForKeyPath(KVOToken token);
void didChangeValueForKey(const rt::Object& object, const std::string& key);
// How many live observations `object` has for `key`.
std::size_t observationCount(const rt::Object& object, const std::string& key);

// Tests: forget every observation.
void resetKeyValueObserving();

}  // namespace appkit
