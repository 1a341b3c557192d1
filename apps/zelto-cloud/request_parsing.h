#pragma once
// How the cloud server reads what a request carries past its head: the
// address's query, a form's text, the body however it is framed (length,
// chunks, multipart) and the body as an object. Each takes whatever a
// client sent.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "apps/zelto-cloud/server_impl.h"

namespace zelto::cloud {

// "%41+b" as "A b"; a "%" not followed by two hex digits stays as it is.
std::string decodeComponent(std::string_view text);
// "a=1&b=2" as pairs, decoded.
std::multimap<std::string, std::string> parseQueryText(std::string_view rest);
// The address's own query: httplib mixes form fields of the body into `params`.
std::multimap<std::string, std::string> urlQuery(const std::string& target);

// Reads the body through `reader`, at most `limit` bytes of its content
// however it is framed, and never more than that plus the framing off the
// wire. A request that declares no length and no chunks has no body. The
// parts of a multipart body go into `fields` (when given) by name.
BodyRead readBody(const httplib::Request& req, const httplib::ContentReader* reader, std::size_t limit,
                  const std::function<bool(std::string_view)>& sink, std::multimap<std::string, std::string>* fields);

// The body as an object, from JSON or a form as `contentType` says; throws
// HttpError 400 for JSON that is no object.
json bodyObject(const std::string& contentType, const RequestBody& body);

}  // namespace zelto::cloud
