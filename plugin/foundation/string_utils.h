#pragma once
// Digests, identifiers, small parsers of text, and the text or truth of a
// stored value.
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace zelto {

// 32 lower-case hexadecimal digits: the MD5 digest of the string's UTF-8
// bytes, or of the data.
std::string md5(std::string_view text);
std::string md5(const rt::Value::Bytes& data);

// The text with ASCII letters in lower case (other bytes kept).
std::string asciiLowercase(std::string_view text);

// Every occurrence of `from` in the text replaced by `to`, left to right;
// what was put in is not searched again. An empty `from` changes nothing.
void replaceAll(std::string& text, std::string_view from, std::string_view to);

// Which curly quotes `straightenedQuotes` makes plain.
enum class CurlyQuotes { Double, DoubleAndSingle };
// The text with “ and ” as ", and with `DoubleAndSingle` also ‘ and ’ as ':
// code pasted from a word processor breaks on curly quotes.
std::string straightenedQuotes(std::string text, CurlyQuotes which);

// The value's text when it holds a string, else none.
std::optional<std::string> stringOrNone(const rt::Value& value);

// Whether the value is a flag or number that reads as true (a text never
// does).
bool valueIsTrue(const rt::Value& value);

// The value's number, or 0 when it holds none.
double numberOrZero(const rt::Value& value);

// The path's last component, the file's name: "b.zip" for "/a/b.zip".
std::string pathFileName(const std::string& path);

// A new random UUID, upper case, 8-4-4-4-12.
std::string uuidString();

// A display name as a legal variable name: "My first screen" gives
// "myFirstScreen", "3 columns" "a3Columns", "_Title" "Title"; only ASCII
// letters and digits survive, and a leading digit gets an "a" in front.
// Letters are cased as UTF-8 characters, and the others are dropped, not
// transliterated: "Über Cool" gives "berCool".
std::string toLegalVarName(std::string_view text);

// Whether the whole text is an e-mail address with a top-level part of 2 to
// 16 letters.
bool isValidEmail(const std::string& text);

// The components of a data path such as "items[1].name": texts for
// dictionary keys and integers for array indexes. "\" takes the next
// character literally; "[1].a" at the very start reads "1" as a key.
rt::Value::Array jsonPathComponents(std::string_view path);

// The SHA-256 digest of the string's UTF-8 bytes, Base64 (44 characters).
std::string tnSha256(std::string_view text);

}  // namespace zelto
