// Accounts: sign-up (anonymous or with a password), log-in, turning an
// anonymous account into a real one, the user record, account recovery and
// single-use tokens for browser links.
#include <algorithm>
#include <cctype>

#include "apps/zelto-cloud/security.h"
#include "apps/zelto-cloud/server_impl.h"

namespace zelto::cloud {
namespace {

constexpr std::string_view kAnonymousPrefix = "anon-";

bool isAnonymousEmail(const std::string& email) { return email.rfind(kAnonymousPrefix, 0) == 0; }

void checkEmail(const std::string& email) {
  auto at = email.find('@');
  bool ok = email.size() <= 254 && at != std::string::npos && at > 0 && at + 1 < email.size() &&
            std::none_of(email.begin(), email.end(), [](unsigned char c) { return std::isspace(c) || c < 0x20; });
  if (!ok) throw HttpError{400, "Enter a valid e-mail address"};
}

bool emailTaken(Database& db, const std::string& email, const std::string& exceptId) {
  return db.query("SELECT 1 FROM accounts WHERE email = ? AND id != ?", email, exceptId).step();
}

std::string issueOneTimeToken(CloudServer::Impl& s, Database& db, const std::string& accountId,
                              const std::string& purpose) {
  std::string token = randomHex(32);
  db.run("INSERT INTO one_time_tokens (token_hash, account_id, purpose, expires_at) VALUES (?, ?, ?, ?)",
         tokenDigest(token), accountId, purpose, unixNow() + s.options.oneTimeTokenLifetime.count());
  return token;
}

// The account a one-time token stands for, used up by this call; 401 when it
// is unknown, spent or expired.
std::string redeemOneTimeToken(Database& db, const std::string& token, const std::string& purpose) {
  auto s = db.query(
      "SELECT account_id FROM one_time_tokens WHERE token_hash = ? AND purpose = ? AND used = 0 AND expires_at >= ?",
      tokenDigest(token), purpose, unixNow());
  if (!s.step()) throw HttpError{401, "Invalid or expired token"};
  std::string accountId = s.text(0);
  db.run("UPDATE one_time_tokens SET used = 1 WHERE token_hash = ?", tokenDigest(token));
  return accountId;
}

json accountRecord(Database& db, const std::string& id) {
  auto s = db.query("SELECT email, is_anonymous, created_at FROM accounts WHERE id = ?", id);
  if (!s.step()) throw HttpError{404, "Account not found"};
  return {{"id", id}, {"email", s.text(0)}, {"is_anonymous", s.integer(1) != 0}, {"date_joined", s.text(2)}};
}

json withToken(json record, const std::string& token) {
  record["access_token"] = token;
  return record;
}

}  // namespace

SignedUp CloudServer::Impl::signUp(Database& db, const std::string& email, const std::optional<std::string>& password) {
  checkEmail(email);
  bool anonymous = isAnonymousEmail(email);
  if (!anonymous && (!password || password->empty())) throw HttpError{400, "A password is required"};
  // Checked before the costly hash, and again inside the transaction.
  if (emailTaken(db, email, "")) throw HttpError{400, "An account with this e-mail already exists"};
  std::optional<std::string> hash;
  if (password && !password->empty())
    hash = passwords->run([&] { return hashPassword(*password, options.passwordIterations); });
  std::string id = randomId();
  Database::Transaction tx(db);
  if (emailTaken(db, email, "")) throw HttpError{400, "An account with this e-mail already exists"};
  db.run("INSERT INTO accounts (id, email, password_hash, is_anonymous, created_at) VALUES (?, ?, ?, ?, ?)", id, email,
         hash, anonymous, isoNow());
  std::string token = issueToken(db, id);
  tx.commit();
  return {id, token};
}

void addAccountRoutes(CloudServer::Impl& s) {
  using Mode = CloudServer::Impl::Mode;
  // Password hashing is slow on purpose: the routes that hash open their
  // transactions only once it is done.
  s.on("POST", "/signup", [&s](Call& c) {
    std::string email = c.requireText("email", "E-mail is required");
    SignedUp account = s.signUp(c.db, email, c.text("password"));
    c.reply(201, withToken(accountRecord(c.db, account.accountId), account.token));
  }, Mode::Own);

  s.on("POST", "/auth", [&s](Call& c) {
    auto username = c.text("username");
    auto password = c.text("password");
    if (!username || username->empty() || !password || password->empty())
      throw HttpError{400, "User name and password are required"};
    // Repeated failures wait, per name and per address, before any hashing.
    const std::string name = "name:" + *username;
    const std::string peer = "peer:" + c.req.remote_addr;
    if (std::int64_t wait = std::max(s.loginsByAccount.wait(name), s.loginsByPeer.wait(peer)); wait > 0) {
      throw HttpError{429, "Too many failed log-ins",
                      "Too many failed log-ins; try again in " + std::to_string(wait) + " s", wait};
    }
    std::optional<std::string> id, hash;
    if (auto row = c.db.query("SELECT id, password_hash FROM accounts WHERE email = ?", *username); row.step()) {
      id = row.text(0);
      hash = row.optionalText(1);
    }
    // An unknown name costs the same hashing as a wrong password.
    bool ok = s.passwords->run([&] {
      static const std::string kDecoy = hashPassword("decoy", s.options.passwordIterations);
      return verifyPassword(*password, hash.value_or(kDecoy));
    }) && hash.has_value();
    if (!ok) {
      s.loginsByAccount.failed(name);
      s.loginsByPeer.failed(peer);
      throw HttpError{401, "Incorrect e-mail or password"};
    }
    s.loginsByAccount.succeeded(name);
    Database::Transaction tx(c.db);
    std::string token = s.issueToken(c.db, *id);
    tx.commit();
    c.reply(200, withToken(accountRecord(c.db, *id), token));
  }, Mode::Own);

  s.on("PUT", "/rpc/update_anonymous", [&s](Call& c) {
    Account account = c.requireAccount();
    // The plug-in answers 403 by signing up afresh instead.
    if (!account.anonymous) throw HttpError{403, "This account is not anonymous"};
    std::string email = c.requireText("email", "E-mail is required");
    std::string password = c.requireText("password", "A password is required");
    checkEmail(email);
    if (isAnonymousEmail(email)) throw HttpError{400, "Enter a valid e-mail address"};
    if (emailTaken(c.db, email, account.id)) throw HttpError{400, "An account with this e-mail already exists"};
    std::string hash = s.passwords->run([&] { return hashPassword(password, s.options.passwordIterations); });
    Database::Transaction tx(c.db);
    if (emailTaken(c.db, email, account.id)) throw HttpError{400, "An account with this e-mail already exists"};
    c.db.run("UPDATE accounts SET email = ?, password_hash = ?, is_anonymous = 0 WHERE id = ?", email, hash,
             account.id);
    // The anonymous tokens lived on a device alone; the real account gets
    // its own from here.
    c.db.run("DELETE FROM tokens WHERE account_id = ?", account.id);
    std::string token = s.issueToken(c.db, account.id);
    tx.commit();
    c.reply(200, withToken(accountRecord(c.db, account.id), token));
  }, Mode::Own);

  // Ends the presented token at once; the account's other tokens stay good.
  s.on("POST", "/logout", [](Call& c) {
    c.requireAccount();
    c.db.run("DELETE FROM tokens WHERE token_hash = ?", tokenDigest(c.token()));
    c.replyEmpty(204);
  });

  s.on("GET", "/users/me", [](Call& c) { c.reply(200, accountRecord(c.db, c.requireAccount().id)); });

  s.on("POST", "/recover_account", [](Call& c) {
    checkEmail(c.requireText("email", "E-mail is required"));
    // The same answer whether or not the e-mail has an account, so it tells
    // nobody which ones do. No mail leaves a loopback server.
    c.reply(200, {{"message", "If an account exists for this e-mail, a recovery link is on its way"}});
  }, Mode::Read);

  s.on("POST", "/u/i/generate_token", [&s](Call& c) {
    Account account = c.requireAccount();
    c.reply(200, {{"token", issueOneTimeToken(s, c.db, account.id, "link")}});
  });

  // Where a browser link's one-time token is exchanged for a session.
  s.on("POST", "/u/i/redeem_token", [&s](Call& c) {
    std::string id = redeemOneTimeToken(c.db, c.requireText("token", "A token is required"), "link");
    c.reply(200, withToken(accountRecord(c.db, id), s.issueToken(c.db, id)));
  });
}

}  // namespace zelto::cloud
