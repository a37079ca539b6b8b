/*
 * Implements TStringList's storage as a vector of text/object items whose order depends on
 * sorted_. Lookup and insertion in a sorted list share Find, a binary search built on Compare,
 * which follows caseSensitive_. For that reason, turning sorting on or changing case sensitivity
 * re-sorts the items so that Find stays valid. JoinWith builds the text forms and ParseWith reads
 * them, feeding each parsed item through Add, so a sorted list's order and duplicate rule also
 * apply to parsed text.
 */
#include "core/StringList.h"

#include <algorithm>
#include <stdexcept>

#include "core/StringUtils.h"

namespace pellucid::core {

const ClassInfo& TStringList::StaticClassInfo() {
  static const ClassInfo info = ClassBuilder<TStringList>("TStringList", ObjectKind::StringList).Build();
  return info;
}

const ClassInfo& TWideStringList::StaticClassInfo() {
  static const ClassInfo info =
      ClassBuilder<TWideStringList, TStringList>("TWideStringList", ObjectKind::WideStringList)
          .Build();
  return info;
}

int TStringList::Compare(std::string_view a, std::string_view b) const {
  // This is a byte comparison normalized to -1, 0 or 1; otherwise CompareText folds case.
  if (caseSensitive_) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  return CompareText(a, b);
}

bool TStringList::Find(std::string_view s, int& index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = Compare(items_[static_cast<size_t>(mid)].text, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Without dupAccept, a match ends the search: hi is already mid-1, so setting lo to mid
        // leaves lo > hi and index at mid. Under dupAccept the search goes on to the left, so
        // index lands on the first equal item. For example, searching for b in [a,b,b,c] gives
        // index 1.
        if (duplicates_ != dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

int TStringList::Add(std::string_view s, intptr_t object) {
  int index = Count();
  if (sorted_) {
    // A sorted list inserts at Find's index, and under dupAccept a duplicate goes before the equal
    // items already there. An unsorted list appends at Count() without looking for duplicates.
    if (Find(s, index)) {
      if (duplicates_ == dupIgnore) return -1;
      if (duplicates_ == dupError) throw std::runtime_error("String list does not allow duplicates");
    }
  }
  items_.insert(items_.begin() + index, Item{std::string(s), object});
  return index;
}

void TStringList::Insert(int i, std::string_view s, intptr_t object) {
  if (sorted_) throw std::runtime_error("Insert is not allowed on a sorted list");
  // Out-of-range positions are clamped, so -5 inserts at the front and Count()+3 appends.
  items_.insert(items_.begin() + std::clamp(i, 0, Count()), Item{std::string(s), object});
}

void TStringList::Delete(int i) { items_.erase(items_.begin() + i); }

int TStringList::IndexOf(std::string_view s) const {
  if (sorted_) {
    int index;
    return Find(s, index) ? index : -1;
  }
  // The linear scan uses the same case rule as a sorted lookup and returns the first match.
  for (int i = 0; i < Count(); ++i)
    if (Compare(items_[static_cast<size_t>(i)].text, s) == 0) return i;
  return -1;
}

void TStringList::Assign(const TStringList& other) {
  if (&other == this) return;
  if (!sorted_) {
    items_ = other.items_;
    return;
  }
  items_.clear();
  // A sorted target re-adds each item, so its own order and duplicate rule apply. For example,
  // ["b","a","b"] copied into a sorted dupIgnore list becomes ["a","b"].
  for (const Item& it : other.items_) Add(it.text, it.object);
}

void TStringList::Sort() {
  // stable_sort keeps equal items, such as ones differing only in case, in their previous relative
  // order.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const Item& a, const Item& b) { return Compare(a.text, b.text) < 0; });
}

void TStringList::SetSorted(bool sorted) {
  // Turning sorting off keeps the current order. Turning it on sorts the items but keeps any
  // duplicates already present, whatever the duplicate setting.
  if (sorted && !sorted_) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool cs) {
  caseSensitive_ = cs;
  if (sorted_) Sort();
}

std::string TStringList::JoinWith(char delimiter) const {
  // Without this case, one empty item would join to an empty text, the same as an empty list; two
  // quotes parse back as one empty item.
  if (items_.size() == 1 && items_[0].text.empty()) return std::string(2, quoteChar_);
  std::string out;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i) out.push_back(delimiter);
    const std::string& s = items_[i].text;
    const bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
      const auto u = static_cast<unsigned char>(c);
      // Blanks and control characters force quoting because ParseWith would otherwise skip them or
      // end the item at them.
      return (u >= 1 && u <= 32) || c == quoteChar_ || c == delimiter;
    });
    if (!quote) {
      out += s;
      continue;
    }
    out.push_back(quoteChar_);
    for (char c : s) {
      // For example, say "hi" becomes "say ""hi""" with the default quote.
      if (c == quoteChar_) out.push_back(quoteChar_);
      out.push_back(c);
    }
    out.push_back(quoteChar_);
  }
  return out;
}

void TStringList::ParseWith(std::string_view text, char delimiter) {
  // The text ends at its first zero character, as stored texts always did.
  if (const auto z = text.find('\0'); z != std::string_view::npos) text = text.substr(0, z);
  auto blank = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
  };
  items_.clear();
  std::vector<std::string> parsed;
  size_t p = 0;
  const size_t n = text.size();
  while (p < n && blank(text[p])) ++p;
  while (p < n) {
    std::string item;
    // A quoted item runs to a single quote, and a doubled quote adds one quote character. Text
    // right after the closing quote, before any delimiter, starts a new item, so "ab"cd gives ab
    // and cd.
    if (text[p] == quoteChar_) {
      ++p;
      while (p < n) {
        if (text[p] == quoteChar_) {
          if (p + 1 < n && text[p + 1] == quoteChar_) {
            item.push_back(quoteChar_);
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item.push_back(text[p++]);
      }
    } else {
      const size_t b = p;
      while (p < n && static_cast<unsigned char>(text[p]) > 32 && text[p] != delimiter) ++p;
      item.assign(text.substr(b, p - b));
    }
    parsed.push_back(std::move(item));
    while (p < n && blank(text[p])) ++p;
    if (p < n && text[p] == delimiter) {
      // Only a delimiter that is the very last character adds a trailing empty item: "a," gives a
      // and an empty item, but "a, " gives only a. Two delimiters in a row give an empty item
      // between them, since the next unquoted item stops at once; for example, "a,,b" gives a, an
      // empty item, and b.
      if (p + 1 == n) parsed.emplace_back();
      do {
        ++p;
      } while (p < n && blank(text[p]));
    }
  }
  // Items go through Add, so a sorted list orders them and may drop or reject duplicates. Under
  // dupError, the exception leaves the items added before it.
  for (auto& s : parsed) Add(s);
}

std::string TStringList::DelimitedText() const { return JoinWith(delimiter_); }
void TStringList::SetDelimitedText(std::string_view text) { ParseWith(text, delimiter_); }
std::string TStringList::CommaText() const { return JoinWith(','); }
void TStringList::SetCommaText(std::string_view text) { ParseWith(text, ','); }

}  // namespace pellucid::core
