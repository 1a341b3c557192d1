#pragma once
// Small file-system helpers (the file manager's role). Paths are plain
// strings; every call answers its success instead of throwing.
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace ns {

// Whether something exists at `path`; `isDirectory` tells whether it is a
// folder (symbolic links are followed).
bool fileExists(const std::string& path, bool* isDirectory = nullptr);

std::optional<rt::Value::Bytes> readFile(const std::string& path);
std::optional<std::string> readTextFile(const std::string& path);
// Whether `path` is a regular file (not reached through a symbolic link)
// holding exactly `bytes`: a writer may then leave it as it is.
bool fileHolds(const std::string& path, const rt::Value::Bytes& bytes);

// Writes beside the destination, then renames over it, so readers see the
// old file or the new one, never a partial one. Creates missing parent
// folders.
bool writeFileAtomically(const std::string& path, const rt::Value::Bytes& bytes);
bool writeFileAtomically(const std::string& path, const std::string& text);
// The same, the file created with `mode` exactly (whatever the umask) under
// a name no other writer uses, and never through a symbolic link.
bool writeFileAtomically(const std::string& path, const rt::Value::Bytes& bytes, unsigned mode);
bool writeFileAtomically(const std::string& path, const std::string& text, unsigned mode);
// Written atomically unless the file holds `bytes` already (`fileHolds`):
// what is made again mostly comes out as it was.
bool writeFileUnlessHeld(const std::string& path, const rt::Value::Bytes& bytes);

// A folder for this user's eyes only: made 0700 when missing (its parents
// as usual); an existing one must be a real folder (not a symbolic link)
// owned by the effective user, and is narrowed to 0700 when it is wider.
// False, with the reason in `why`, when it cannot be had: the caller must
// then put nothing in it.
bool ensurePrivateDirectory(const std::string& path, std::string* why = nullptr);
// Creates a new empty file with `mode` exactly, failing when anything is
// at `path` already (a symbolic link included).
bool createExclusiveFile(const std::string& path, unsigned mode);

// Without intermediates, the parent must exist. An existing folder is
// success; an existing file is not.
bool createDirectory(const std::string& path, bool withIntermediates);
// Removes a file or a whole folder; false when nothing was there.
bool removeItem(const std::string& path);
// The names (not paths) in a folder, sorted; empty when it cannot be read.
std::vector<std::string> contentsOfDirectory(const std::string& path);
// "~" and "~/..." become the home folder, "~user/..." that user's.
std::string expandTilde(const std::string& path);
// Both fail when the destination already exists. Copies folders whole;
// moving falls back to copy-and-remove across file systems.
bool copyItem(const std::string& from, const std::string& to);
bool moveItem(const std::string& from, const std::string& to);

}  // namespace ns
