#pragma once
// The records that both API generations share: uploaded files, app (site)
// records and releases, and the registry of asset digests a package fills.
#include <optional>
#include <string>

#include "apps/zelto-cloud/server_impl.h"

namespace zelto::cloud {

struct Upload {
  std::string key;
  std::string filename;
  bool isPublic = false;
};

// The owner's latest stored upload of that file name. Clients name their
// uploads by fresh UUIDs, so the name identifies the file.
std::optional<Upload> findUpload(Database& db, const std::string& ownerId, const std::string& filename);
std::string storageURL(const CloudServer::Impl& server, const std::string& key);

// Registries: one per project, and one per host page of each account (a
// page's id is the client's own and may collide across accounts).
std::string pageScope(const std::string& ownerId, const std::string& sketchPageId);
std::string projectScope(const std::string& projectId);
// Teaches the scope's registry the files of an uploaded package, as they
// were read when it was stored; inside a transaction.
void registerPackage(Database& db, const std::string& scope, const std::string& key);
// One entry; 400 for a name that is not a plain relative path.
void addRegistryRow(Database& db, const std::string& scope, const std::string& md5, const std::string& filename);

// App records: creates one from the body's fields, or applies them to one.
std::string createApp(Call& call, const Account& owner, const json& fields, const std::optional<std::string>& projectId);
void updateApp(Call& call, const std::string& appId, const json& fields);
// The app the account may read and change; 404 otherwise.
void requireOwnApp(Call& call, const Account& account, const std::string& appId);
json appRecord(Call& call, const std::string& appId);

// 404 unless the project exists and the account owns it or is a member of
// its team.
void requireProjectAccess(Call& call, const Account& account, const std::string& projectId);

struct ReleaseInput {
  std::string appId;
  std::optional<std::string> projectId;
  std::string modelFileName;
  std::optional<std::string> assetsFileName;
  std::optional<std::string> homepage;
  std::optional<std::string> sketchPluginVersion;
  std::optional<std::int64_t> platform;
};
// 400 when the model (or the named assets package) was not uploaded first.
std::string createRelease(Call& call, const Account& owner, const ReleaseInput& input);
json releaseRecord(Call& call, const std::string& releaseId);

// A page of a list: "page" counts from 0; "page_size" defaults to 20 and is
// held to 1…100.
struct Page {
  std::int64_t size;
  std::int64_t offset;
};
Page pageOf(Call& call);
// The record of each id the rows hold, in their order.
json recordsOf(Call& call, Statement rows, json (*record)(Call&, const std::string&));

}  // namespace zelto::cloud
