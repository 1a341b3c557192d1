#pragma once
// A model object's ID. A fresh object's ID is made on its first read: most
// fresh objects (the disabled constraints of every layer's set) are never
// encoded or compared, and a UUID each cost memory and a system call.
// Reads it as a string; a read from any thread sees one and the same ID.
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace zelto {

class ModelID {
 public:
  ModelID() = default;
  explicit ModelID(std::string_view id) { *this = id; }
  ModelID(const ModelID& other) { *this = other.view(); }
  ~ModelID();
  ModelID& operator=(const ModelID& other);
  ModelID& operator=(std::string_view id);

  // The ID becomes `prefix`, "_" and a new lower-case UUID when first read;
  // `prefix` must outlive the object (a model class's own).
  void makeOnFirstRead(const std::string& prefix);

  // The text, valid until the ID is assigned or destroyed.
  std::string_view view() const;
  std::string str() const { return std::string(view()); }
  operator std::string() const { return str(); }
  operator std::string_view() const { return view(); }
  bool empty() const { return view().empty(); }
  std::size_t size() const { return view().size(); }
  const char* c_str() const;  // valid as `view()` is
  void clear() { *this = std::string_view(); }
  std::size_t rfind(std::string_view s, std::size_t pos = std::string::npos) const { return view().rfind(s, pos); }
  std::size_t find(std::string_view s, std::size_t pos = 0) const { return view().find(s, pos); }
  std::string substr(std::size_t pos, std::size_t n = std::string::npos) const {
    return std::string(view().substr(pos, n));
  }

  friend bool operator==(const ModelID& a, const ModelID& b) { return a.view() == b.view(); }
  friend bool operator==(const ModelID& a, std::string_view b) { return a.view() == b; }
  friend std::string operator+(const ModelID& a, std::string_view b) { return a.str() + std::string(b); }
  friend std::string operator+(std::string_view a, const ModelID& b) { return std::string(a) + b.str(); }

 private:
  // One word, as every model object has an ID: 0 for an empty ID, the
  // address of the prefix with the low bit set while the ID is still to be
  // made, else the address of the ID's text: its length, then its
  // characters and a terminating zero, in one block (a string object of
  // its own would take a second block for its characters).
  static constexpr std::uintptr_t kPending = 1;
  static const char* makeText(std::string_view text);
  void release();
  std::uintptr_t made() const;
  mutable std::atomic<std::uintptr_t> bits_{0};
};

std::ostream& operator<<(std::ostream& out, const ModelID& id);

}  // namespace zelto
