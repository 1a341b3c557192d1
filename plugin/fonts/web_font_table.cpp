/*
 * Builds the read-only web font table from generated row arrays and answers lookups by exact key.
 * Family rows point at a family link built by linkForFamily, either as the bare link or as a
 * record with style and weight. System rows become records, with a spacing entry when the row
 * gives one. The constructor fills the entries vector and indexes it by key once; shared builds
 * the single instance on first use.
 */
#include "plugin/fonts/web_font_table.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

namespace zelto {
namespace {

struct WebFontFamilyRow {
  std::string_view key;
  std::uint16_t family;
  std::uint16_t weight;  // 0: the key maps to the family's bare link
  bool italic;
};

struct WebFontSystemRow {
  std::string_view key;
  std::string_view style;
  std::string_view weight;
  std::string_view family;
  std::string_view spacing;  // empty: the row has none
};

#include "plugin/fonts/web_font_table_data.inc"

constexpr std::string_view kWeights[] = {"100", "200", "300", "400", "500", "600", "700", "800", "900"};

// The exported model keeps the number kind the table gives: "2" stays an
// integer, "0.7" is the nearest double.
rt::Value spacingValue(std::string_view text) {
  if (text.find('.') == std::string_view::npos) {
    std::int64_t whole = 0;
    // Without a dot the text is read as an integer, so "2" gives 2. Reading stops at the first
    // character that is not part of a number.
    std::from_chars(text.data(), text.data() + text.size(), whole);
    return rt::Value(whole);
  }
  double number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return rt::Value(number);
}

rt::Value recordValue(const WebFontEntry& entry) {
  return rt::Value::dictOf({{"css_link", entry.cssLink},
                            {"style", entry.style},
                            {"weight", entry.weight},
                            {"family", entry.family}});
}

}  // namespace

std::string WebFontTable::linkForFamily(std::string_view family) {
  std::string link(kWebFontServiceAddress);
  link += "/css?family=";
  // Spaces become '+' and every other character is copied as is, so family "Foo Bar" ends in
  // "?family=Foo+Bar".
  for (char c : family) link += c == ' ' ? '+' : c;
  return link;
}

const WebFontTable& WebFontTable::shared() {
  // If the constructor throws, the exception reaches this caller and the next call tries to build
  // the table again.
  static const WebFontTable table;
  return table;
}

WebFontTable::WebFontTable() {
  constexpr std::size_t familyCount = std::size(kWebFontFamilies);
  std::vector<std::string> links;
  links.reserve(familyCount);
  // Each family's link is built once and copied into every row that names that family by index.
  for (std::string_view family : kWebFontFamilies) links.push_back(linkForFamily(family));

  entries_.reserve(std::size(kWebFontFamilyRows) + std::size(kWebFontSystemRows));
  for (const WebFontFamilyRow& row : kWebFontFamilyRows) {
    WebFontEntry entry;
    entry.key = row.key;
    entry.cssLink = links[row.family];
    entry.family = kWebFontFamilies[row.family];
    if (row.weight == 0) {
      entry.kind = WebFontKind::LinkOnly;
      // A link-only entry's mapping value is the link string itself, not a dictionary.
      entry.value = rt::Value(entry.cssLink);
    } else {
      entry.kind = WebFontKind::Record;
      entry.style = row.italic ? "italic" : "normal";
      // The weight is divided by 100 to pick a text, so 700 gives index 6, "700".
      entry.weight = kWeights[row.weight / 100 - 1];
      entry.value = recordValue(entry);
    }
    entries_.push_back(std::move(entry));
  }
  for (const WebFontSystemRow& row : kWebFontSystemRows) {
    WebFontEntry entry;
    entry.key = row.key;
    entry.kind = WebFontKind::System;
    entry.style = row.style;
    entry.weight = row.weight;
    entry.family = row.family;
    entry.value = recordValue(entry);
    if (!row.spacing.empty()) entry.value.set("-zelto-spacing", spacingValue(row.spacing));
    entries_.push_back(std::move(entry));
  }

  index_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // The generator refuses duplicate keys; a duplicate here means the
    // generated file was edited by hand.
    if (!index_.emplace(entries_[i].key, i).second)
      throw std::logic_error("web font table: duplicate key " + std::string(entries_[i].key));
  }
}

const WebFontEntry* WebFontTable::lookup(std::string_view name) const {
  auto found = index_.find(name);
  // Answers nullptr unless a key equals name exactly.
  return found == index_.end() ? nullptr : &entries_[found->second];
}

}  // namespace zelto
