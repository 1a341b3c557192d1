#pragma once
// The password store: generic password items found by service and account.
//
// Items live in one JSON file readable by the user alone: the folder is
// made 0700 and the file 0600, and every change is written beside the file
// and renamed over it, so a reader sees the old items or the new ones.
// Passwords never reach logs or error texts.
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

  // Tests: make every read or every write (add, replace, delete) fail as an
  // unreadable or unwritable store would.
  static void setFailReads(bool fail);
  static void setFailWrites(bool fail);

 private:
  explicit Keychain(std::string folder);
  std::mutex mutex_;
  std::string folder_;
};

}  // namespace ns
