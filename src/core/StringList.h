#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ClassInfo.h"

namespace pellucid::core {

enum TDuplicates { dupIgnore, dupAccept, dupError };

// An ordered list of strings, each with an integer object slot. It may keep
// itself sorted, ignore duplicates and compare without regard to case; it is
// read from and written to one text with a delimiter and a quote character.
class TStringList : public TPersistent {
  PELLUCID_PERSISTENT

 public:
  struct Item {
    std::string text;
    intptr_t object = 0;
  };

  TStringList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& operator[](int i) const { return items_[static_cast<size_t>(i)].text; }
  const std::vector<Item>& Items() const { return items_; }
  intptr_t Object(int i) const { return items_[static_cast<size_t>(i)].object; }
  void SetObject(int i, intptr_t object) { items_[static_cast<size_t>(i)].object = object; }

  // Adds an item; a sorted list inserts it in order. Returns the index, or -1
  // when a duplicate was ignored. Throws std::runtime_error for a duplicate
  // under dupError.
  int Add(std::string_view s, intptr_t object = 0);
  // At a position of an unsorted list (clamped to the list).
  void Insert(int i, std::string_view s, intptr_t object = 0);
  void Delete(int i);
  void Clear() { items_.clear(); }
  int IndexOf(std::string_view s) const;
  // Replaces the items and objects with those of another list; the settings
  // (sorting, duplicates, case, delimiter) stay.
  void Assign(const TStringList& other);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool cs);
  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char d) { delimiter_ = d; }
  char QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char q) { quoteChar_ = q; }

  // The list as one text: items joined by the delimiter; an item holding a
  // character from 1 to 32, the quote character or the delimiter is quoted,
  // inner quotes doubled; one empty item alone reads as two quotes.
  std::string DelimitedText() const;
  // Replaces the items with those parsed from one text: blanks and control
  // characters before and after an item are skipped and also end an
  // unquoted item; a quoted item runs to its matching quote; a text that
  // ends with the delimiter adds an empty item.
  void SetDelimitedText(std::string_view text);
  // The same with "," as the delimiter, whatever the list's own setting.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  int Compare(std::string_view a, std::string_view b) const;

 private:
  std::string JoinWith(char delimiter) const;
  void ParseWith(std::string_view text, char delimiter);
  // Binary search of a sorted list: true when found; `index` is the match or
  // the insertion point.
  bool Find(std::string_view s, int& index) const;
  void Sort();

  std::vector<Item> items_;
  bool sorted_ = false;
  TDuplicates duplicates_ = dupIgnore;
  bool caseSensitive_ = false;
  char delimiter_ = ',';
  char quoteChar_ = '"';
};

// The same list holding wide (user-visible) text; stored differently.
class TWideStringList : public TStringList {
  PELLUCID_PERSISTENT
};

}  // namespace pellucid::core
