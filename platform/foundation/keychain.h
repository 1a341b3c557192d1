#pragma once
// The password store: generic password items found by service and account.
//
// Items live in one JSON file readable by the user alone: the folder is
// made 0700 and the file 0600, and every change is written beside the file
// under a name of its own and renamed over it, so a reader sees the old
// items or the new ones. Writers, in this process and in others, take an
// exclusive lock (flock on "items.lock" in the folder) around their read,
// change and rename, so no write is lost to another. A store file that
// cannot be read as a store (damaged, truncated, not JSON) is renamed aside
// ("items.json.damaged-…"), noted on standard error, and an empty store
// takes its place: its items are lost, but the user can sign in again. A
// file that cannot be read at all (permissions, I/O) is a failure and is
// left alone. Passwords never reach logs or error texts.
//
// The folder is $ZELTO_KEYCHAIN when set, else
// $XDG_CONFIG_HOME/zelto-host/keychain (~/.config when unset).
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/error.h"

namespace ns {

inline constexpr const char* kKeychainErrorDomain = "NSOSStatusErrorDomain";
inline constexpr long kKeychainItemNotFound = -25300;
inline constexpr long kKeychainIOError = -36;

class Keychain {
 public:
  static Keychain& shared();
  // Points the shared store at another folder (tests).
  static void setStoreFolder(const std::string& folder);

  // The password, or nullopt with `error` set: kKeychainItemNotFound when
  // there is no such item, kKeychainIOError when the store cannot be read.
  std::optional<std::string> passwordForService(const std::string& service, const std::string& account,
                                                Error* error = nullptr);
  // Adds or replaces the item; false (with `error`) when the store cannot
  // be read or written.
  bool setPassword(const std::string& password, const std::string& service, const std::string& account,
                   Error* error = nullptr);
  // False with kKeychainItemNotFound when there was no such item.
  bool deletePasswordForService(const std::string& service, const std::string& account, Error* error = nullptr);

  const std::string& folder() const { return folder_; }
  std::string filePath() const;
  // Where the last damaged store was set aside ("" for none yet).
  std::string lastSetAside();

  // Tests: make every read or every write (add, replace, delete) fail as an
  // unreadable or unwritable store would.
  static void setFailReads(bool fail);
  static void setFailWrites(bool fail);

 private:
  explicit Keychain(std::string folder);
  // Reads the store under the folder's lock, lets `change` edit the items
  // (false: nothing to change, "not found"), and writes them back.
  template <class Change>
  bool update(Error* error, Change change);
  std::mutex mutex_;
  std::string folder_;
  std::string lastSetAside_;
};

}  // namespace ns
