#include "platform/runtime/packed_value.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace rt {
namespace {

// The bytes: the whole value's length, then the value. A value is a tag and
// its payload: an integer zigzagged in 7-bit groups, a double's 8 bytes, a
// string or data as its length and bytes, an array or dictionary as its
// count, the length of its contents (so a reader skips it in one step) and
// its items; a dictionary's keys as strings, in the dictionary's order.
enum Tag : std::uint8_t { kNull, kFalse, kTrue, kInt, kDouble, kString, kData, kArray, kDictionary };

using Buffer = std::vector<std::uint8_t>;

constexpr std::size_t kMaxCountBytes = 10;
// The packing buffer a thread keeps between values, at most.
constexpr std::size_t kKeptBufferBytes = 64 * 1024;

// Writes `n` in 7-bit groups at `to`; answers the bytes written.
std::size_t encodeCount(std::uint8_t* to, std::uint64_t n) {
  std::size_t written = 0;
  for (; n >= 0x80; n >>= 7) to[written++] = static_cast<std::uint8_t>(n | 0x80);
  to[written++] = static_cast<std::uint8_t>(n);
  return written;
}

void putCount(Buffer& out, std::uint64_t n) {
  std::uint8_t bytes[kMaxCountBytes];
  out.insert(out.end(), bytes, bytes + encodeCount(bytes, n));
}

std::uint64_t count(const std::uint8_t*& p) {
  std::uint64_t n = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t b = *p++;
    n |= static_cast<std::uint64_t>(b & 0x7f) << shift;
    if (!(b & 0x80)) return n;
  }
}

void putBytes(Buffer& out, const void* bytes, std::size_t n) {
  putCount(out, n);
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  out.insert(out.end(), b, b + n);
}

std::string_view text(const std::uint8_t*& p) {
  const std::size_t n = count(p);
  std::string_view s(reinterpret_cast<const char*>(p), n);
  p += n;
  return s;
}

// A container's item count; `p` moves to its first item, `end` past its last.
std::size_t contents(const std::uint8_t*& p, const std::uint8_t*& end) {
  const std::size_t n = count(p);
  const std::size_t length = count(p);
  end = p + length;
  return n;
}

// A container's contents go after their length, which is known once they
// are written: they are written first, then moved up behind it.
template <class Items>
void putContainer(Buffer& out, Tag tag, std::size_t items, Items&& writeItems) {
  out.push_back(tag);
  putCount(out, items);
  const std::size_t start = out.size();
  writeItems();
  std::uint8_t length[kMaxCountBytes];
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), length, length + encodeCount(length, out.size() - start));
}

// False when the value holds an object.
bool pack(Buffer& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: out.push_back(kNull); return true;
    case Value::Kind::Bool: out.push_back(v.boolValue() ? kTrue : kFalse); return true;
    case Value::Kind::Int: {
      const std::int64_t i = v.intValue();
      out.push_back(kInt);
      putCount(out, (static_cast<std::uint64_t>(i) << 1) ^ static_cast<std::uint64_t>(i >> 63));
      return true;
    }
    case Value::Kind::Double: {
      const double d = v.doubleValue();
      out.push_back(kDouble);
      const auto* b = reinterpret_cast<const std::uint8_t*>(&d);
      out.insert(out.end(), b, b + sizeof d);
      return true;
    }
    case Value::Kind::String:
      out.push_back(kString);
      putBytes(out, v.string().data(), v.string().size());
      return true;
    case Value::Kind::Data:
      out.push_back(kData);
      putBytes(out, v.data().data(), v.data().size());
      return true;
    case Value::Kind::Array: {
      bool packed = true;
      putContainer(out, kArray, v.array().size(), [&] {
        for (const Value& item : v.array())
          if (!(packed = pack(out, item))) return;
      });
      return packed;
    }
    case Value::Kind::Dictionary: {
      bool packed = true;
      putContainer(out, kDictionary, v.dict().size(), [&] {
        for (const auto& [key, item] : v.dict()) {
          putBytes(out, key.data(), key.size());
          if (!(packed = pack(out, item))) return;
        }
      });
      return packed;
    }
    case Value::Kind::Object: return false;
  }
  return false;
}

void skip(const std::uint8_t*& p) {
  switch (*p++) {
    case kInt: count(p); return;
    case kDouble: p += sizeof(double); return;
    case kString:
    case kData: text(p); return;
    case kArray:
    case kDictionary: {
      const std::uint8_t* end;
      contents(p, end);
      p = end;
      return;
    }
    default: return;
  }
}

Value unpack(const std::uint8_t*& p) {
  switch (*p++) {
    case kFalse: return false;
    case kTrue: return true;
    case kInt: {
      const std::uint64_t z = count(p);
      return static_cast<std::int64_t>((z >> 1) ^ (0 - (z & 1)));
    }
    case kDouble: {
      double d;
      std::memcpy(&d, p, sizeof d);
      p += sizeof d;
      return d;
    }
    case kString: return text(p);
    case kData: {
      const std::string_view bytes = text(p);
      return Value::Bytes(bytes.begin(), bytes.end());
    }
    case kArray: {
      const std::uint8_t* end;
      Value::Array items(contents(p, end));
      for (Value& item : items) item = unpack(p);
      return items;
    }
    case kDictionary: {
      const std::uint8_t* end;
      std::size_t n = contents(p, end);
      Value::Dictionary entries;
      entries.reserve(n);
      // Packed in key order, so each entry goes at the end.
      while (n-- > 0) {
        const std::string_view key = text(p);
        entries.try_emplace(key, unpack(p));
      }
      return entries;
    }
    default: return Value();
  }
}

bool equal(const std::uint8_t*& p, const Value& v);

// Compares a container's items with `same(item)`, leaving `p` past the
// container either way. `kindMatches`: the value is a container of its kind.
template <class Items, class Same>
bool equalItems(const std::uint8_t*& p, bool kindMatches, const Items& items, Same&& same) {
  const std::uint8_t* end;
  bool equalSoFar = contents(p, end) == items.size() && kindMatches;
  for (auto it = items.begin(); equalSoFar && it != items.end(); ++it) equalSoFar = same(*it);
  p = end;
  return equalSoFar;
}

bool equal(const std::uint8_t*& p, const Value& v) {
  switch (*p) {
    case kArray:
      ++p;
      return equalItems(p, v.isArray(), v.array(), [&](const Value& item) { return equal(p, item); });
    case kDictionary:
      ++p;
      return equalItems(p, v.isDictionary(), v.dict(),
                        [&](const auto& entry) { return text(p) == entry.first && equal(p, entry.second); });
    case kString: {
      ++p;
      const std::string_view chars = text(p);
      return v.isString() && chars == v.string();
    }
    case kData: {
      ++p;
      const std::string_view bytes = text(p);
      return v.isData() && std::equal(bytes.begin(), bytes.end(), v.data().begin(), v.data().end(),
                                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    }
    default: return unpack(p) == v;
  }
}

}  // namespace

PackedValue::PackedValue(const Value& value) {
  if (value.isNull()) return;
  // Packed into a buffer the thread keeps, so a write costs the one block
  // it keeps rather than the growth of a new buffer each time; one grown
  // by a large value is let go.
  thread_local Buffer body;
  body.clear();
  struct Trim {
    ~Trim() {
      if (body.capacity() > kKeptBufferBytes) Buffer().swap(body);
    }
  } trim;
  if (!pack(body, value)) {
    loose_ = std::make_unique<Value>(value);
    return;
  }
  std::uint8_t length[kMaxCountBytes];
  const std::size_t lengthBytes = encodeCount(length, body.size());
  bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(lengthBytes + body.size());
  std::memcpy(bytes_.get(), length, lengthBytes);
  std::memcpy(bytes_.get() + lengthBytes, body.data(), body.size());
}

std::size_t PackedValue::byteCount() const {
  if (!bytes_) return 0;
  const std::uint8_t* p = bytes_.get();
  const std::size_t n = count(p);
  return static_cast<std::size_t>(p - bytes_.get()) + n;
}

PackedValue::PackedValue(const PackedValue& other) { *this = other; }

PackedValue& PackedValue::operator=(const PackedValue& other) {
  if (this == &other) return *this;
  loose_ = other.loose_ ? std::make_unique<Value>(*other.loose_) : nullptr;
  bytes_.reset();
  if (const std::size_t n = other.byteCount()) {
    bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(n);
    std::memcpy(bytes_.get(), other.bytes_.get(), n);
  }
  return *this;
}

Value PackedValue::value() const {
  if (loose_) return *loose_;
  if (!bytes_) return Value();
  const std::uint8_t* p = bytes_.get();
  count(p);
  return unpack(p);
}

Value PackedValue::valueAt(std::initializer_list<std::string_view> keys) const {
  if (loose_) {
    const Value* at = loose_.get();
    for (std::string_view key : keys) at = &(*at)[key];
    return *at;
  }
  if (!bytes_) return Value();
  const std::uint8_t* p = bytes_.get();
  count(p);
  for (std::string_view key : keys) {
    if (*p != kDictionary) return Value();
    ++p;
    const std::uint8_t* end;
    for (std::size_t n = contents(p, end);; --n) {
      if (n == 0) return Value();
      if (text(p) == key) break;
      skip(p);
    }
  }
  return unpack(p);
}

bool PackedValue::operator==(const Value& other) const {
  if (loose_) return *loose_ == other;
  if (!bytes_) return other.isNull();
  const std::uint8_t* p = bytes_.get();
  count(p);
  return equal(p, other);
}

}  // namespace rt
