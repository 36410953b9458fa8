#pragma once
// searchCatalogue: the twelve search categories behind the toolbar's two boxes, each with its
// engines' URL templates. Positions are the only key; labels are display texts.

#include <array>
#include <span>
#include <string_view>

namespace zelmora::search {

enum class Form {
  Once,   // scheme://host + before + query + after
  Twice,  // scheme://host + before + query + middle + query + after
  Fixed   // scheme://host + before; the box text is not used
};

enum class QueryText {
  Typed,   // the box text exactly as it stands, unescaped
  Encoded  // the box text in its percent-encoded UTF-8 form
};

struct Entry {
  std::string_view label;
  std::string_view role;    // the host role; empty for an entry with no web host
  std::string_view before;  // between the host and the query
  std::string_view middle;  // Twice only
  std::string_view after;
  Form form = Form::Once;
  QueryText text = QueryText::Typed;
  std::string_view scheme = "http";
};

struct Category {
  std::string_view label;
  std::span<const Entry> entries;
};

extern const std::array<Category, 12> searchCatalogue;

// The entry at (category, engine) positions; nullptr when either lies outside the tables
// (-1, meaning no selection, included).
const Entry* lookupEntry(int category, int engine);

}  // namespace zelmora::search
