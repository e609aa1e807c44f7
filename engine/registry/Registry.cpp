// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/registry/Registry.h"

#include "core/Unicode.h"
#include "quorvenda/mark/InvisibleMark.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

namespace quorvenda {

// Converts registry entries to JSON and back, merges a new entry into a list, and finds the entry
// a mark payload belongs to. Encoding goes through toJSON and dump. Decoding goes through read,
// which feeds parser events to a Reader expecting either one record or an array of them. Each
// function works only on its arguments, so storage and locking are left to the caller.
RegistryEntry::RegistryEntry(std::uint32_t hash, std::string entryText, std::string entryIssuedOn,
                             ProtectionMode entryMode, std::vector<std::string> entryFiles)
    : textHash28(hash), text(std::move(entryText)), issuedOn(std::move(entryIssuedOn)), mode(entryMode),
      files(std::move(entryFiles)) {}

// Computes the hash from the text, so the two agree here. The constructor above stores the hash it
// is given, and decoding uses that one without comparing hash and text.
RegistryEntry::RegistryEntry(const WatermarkOptions& options, std::vector<std::string> entryFiles)
    : RegistryEntry(InvisibleMark::textHash28(options.text), options.text, options.issuedOn, options.mode,
                    std::move(entryFiles)) {}

namespace Registry {

namespace {

// Identity of an entry: mode, text and files take no part, so the same text issued on the same
// date in another mode counts as the same issue.
bool sameIssue(const RegistryEntry& a, const RegistryEntry& b) {
  return a.textHash28 == b.textHash28 && a.issuedOn == b.issuedOn;
}

// ICU reads ill-formed UTF-8 as U+FFFD per maximal ill-formed subsequence, as the
// text hash does, so a repaired text keeps its hash.
std::string validUTF8(const std::string& text) { return Unicode::fromUTF16(Unicode::toUTF16(text)); }

// The ordered JSON type writes fields in insertion order. All five are needed, because the Reader
// counts a record lacking one as unreadable.
nlohmann::ordered_json toJSON(const RegistryEntry& entry) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["textHash28"] = entry.textHash28;
  object["text"] = validUTF8(entry.text);
  object["issuedOn"] = validUTF8(entry.issuedOn);
  object["mode"] = std::string(ProtectionModes::rawValue(entry.mode));
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const std::string& file : entry.files) files.push_back(validUTF8(file));
  object["files"] = std::move(files);
  return object;
}

// An indent of -1 gives compact output on one line, and the false leaves non-ASCII characters as
// UTF-8 instead of escaping them.
std::string dump(const nlohmann::ordered_json& value) {
  // The texts are valid already; replacing rather than throwing keeps encoding infallible.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Accepts a hash written as a float: 1e3 gives 1000, while 2.5 and -1.0 give nothing. The range is
// checked before the cast, since converting an out-of-range double to an integer is undefined.
std::optional<std::uint32_t> wholeUInt32(double value) {
  if (!std::isfinite(value) || value != std::floor(value) || value < 0 ||
      value > double(std::numeric_limits<std::uint32_t>::max()))
    return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Builds records straight from parser events. nlohmann's parser keeps its own
// nesting on the heap (one bit per level); this reader keeps only a depth count for
// values it skips, so neither nesting nor size of unneeded values costs stack.
//
// Levels count the containers around a value: the top value is at level 0, so with
// a top-level array a record is at level 1, its fields at 2 and file names at 3.
class Reader {
public:
  using json = nlohmann::json;

  explicit Reader(bool topIsArray) : topIsArray_(topIsArray), recordLevel_(topIsArray ? 1 : 0) {}

  std::vector<RegistryEntry> entries;
  std::size_t unreadable = 0; ///< elements of the top array that are no readable record

  bool null() { return scalar(Value{}); }
  bool boolean(bool) { return scalar(Value{}); }
  // A number outside 0 to 4294967295 leaves the hash empty, so the record becomes unreadable
  // instead of carrying a truncated hash.
  bool number_integer(json::number_integer_t value) {
    Value v;
    if (value >= 0 && value <= json::number_integer_t(std::numeric_limits<std::uint32_t>::max()))
      v.hash = static_cast<std::uint32_t>(value);
    return scalar(std::move(v));
  }
  bool number_unsigned(json::number_unsigned_t value) {
    Value v;
    if (value <= std::numeric_limits<std::uint32_t>::max()) v.hash = static_cast<std::uint32_t>(value);
    return scalar(std::move(v));
  }
  bool number_float(json::number_float_t value, const json::string_t&) {
    Value v;
    v.hash = wholeUInt32(value);
    return scalar(std::move(v));
  }
  // The parser passes its string by non-const reference, so the text can be moved out without a
  // copy.
  bool string(json::string_t& value) {
    Value v;
    v.text = std::move(value);
    return scalar(std::move(v));
  }
  bool binary(json::binary_t&) { return scalar(Value{}); }

  bool start_object(std::size_t) { return open(false); }
  bool start_array(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  // The key is remembered until its value arrives. Unknown names become Key::other, whose values
  // are dropped, so extra fields do not spoil a record.
  bool key(json::string_t& name) {
    if (skipFrom_ != 0 || depth_ != fieldLevel()) return true;
    key_ = name == "textHash28" ? Key::textHash28
           : name == "text"     ? Key::text
           : name == "issuedOn" ? Key::issuedOn
           : name == "mode"     ? Key::mode
           : name == "files"    ? Key::files
                                : Key::other;
    return true;
  }

  // Returning false makes sax_parse report failure, which read turns into an empty result.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
  enum class Key { other, textHash28, text, issuedOn, mode, files };

  // A scalar as the fields want it: a number that is a valid hash, or a string.
  struct Value {
    std::optional<std::uint32_t> hash;
    std::optional<std::string> text;
  };

  // Fields of the record being read; a repeated key replaces the earlier value.
  struct Fields {
    std::optional<std::uint32_t> textHash28;
    std::optional<std::string> text, issuedOn;
    std::optional<ProtectionMode> mode;
    // The optional tells a missing list from an empty one: a record with "files": [] is readable,
    // one without the field is not.
    std::optional<std::vector<std::string>> files;
  };

  std::size_t fieldLevel() const { return recordLevel_ + 1; }
  std::size_t fileLevel() const { return recordLevel_ + 2; }

  // A scalar's level equals depth_, which decides whether it is a field value, a file name or a
  // stray array element. Returning false stops the whole parse.
  bool scalar(Value value) {
    if (skipFrom_ != 0) return true;
    if (depth_ == 0) return false; // a top level that is no container
    if (depth_ == fieldLevel()) {
      setField(std::move(value));
    } else if (depth_ == fileLevel() && inFiles_) {
      // One element that is not a string spoils the whole list, and with it the record once that
      // closes.
      if (value.text)
        files_.push_back(std::move(*value.text));
      else
        filesReadable_ = false;
    } else if (depth_ == recordLevel_) {
      ++unreadable; // an element of the top array that is no record
    }
    return true;
  }

  // A value of the wrong type clears the field, even if an earlier duplicate key had filled it.
  // Files are only cleared here; close stores a finished list.
  void setField(Value value) {
    switch (key_) {
    case Key::textHash28: fields_.textHash28 = value.hash; break;
    case Key::text: fields_.text = std::move(value.text); break;
    case Key::issuedOn: fields_.issuedOn = std::move(value.text); break;
    case Key::mode:
      fields_.mode = value.text ? ProtectionModes::fromRaw(*value.text) : std::nullopt;
      break;
    case Key::files: fields_.files.reset(); break;
    case Key::other: break;
    }
  }

  // For [{"files":["a"]}] the array opens at depth 0, the record at 1 and the file list at 2, so
  // "a" arrives at depth 3, the file level.
  bool open(bool isArray) {
    if (skipFrom_ != 0) {
      ++depth_;
      return true;
    }
    bool skip = false;
    if (depth_ == 0 && isArray != topIsArray_) return false;
    if (depth_ == recordLevel_) {
      if (isArray && depth_ != 0) {
        skip = true; // an element of the top array that is no record
        ++unreadable;
      } else if (!isArray) {
        // Starts from empty fields, so nothing from the previous record can complete this one.
        fields_ = {};
        inRecord_ = true;
      }
    } else if (depth_ == fieldLevel()) {
      if (key_ == Key::files && isArray) {
        inFiles_ = true;
        filesReadable_ = true;
        files_.clear();
      } else {
        setField(Value{});
        skip = true;
      }
    } else if (depth_ == fileLevel()) {
      filesReadable_ = false;
      skip = true;
    }
    ++depth_;
    // Stored after the increment, so close can compare before its decrement. In a history, "mode":
    // {"x": [1]} sets 3; the inner array closes at 4 and the skip goes on, then the object closes
    // at 3 and ends it.
    if (skip) skipFrom_ = depth_;
    return true;
  }

  bool close() {
    if (skipFrom_ != 0) {
      if (depth_ == skipFrom_) skipFrom_ = 0;
      --depth_;
      return true;
    }
    --depth_;
    // The depth is already reduced here, so it names the level of the container that has just
    // closed.
    if (depth_ == fieldLevel() && inFiles_) {
      inFiles_ = false;
      if (filesReadable_)
        fields_.files = std::move(files_);
      else
        fields_.files.reset();
      files_.clear();
    } else if (depth_ == recordLevel_ && inRecord_) {
      inRecord_ = false;
      Fields& f = fields_;
      // Checked only when the record closes, so its fields may come in any order. An incomplete
      // record is counted and the parse goes on, keeping the others.
      if (f.textHash28 && f.text && f.issuedOn && f.mode && f.files)
        entries.emplace_back(*f.textHash28, std::move(*f.text), std::move(*f.issuedOn), *f.mode,
                             std::move(*f.files));
      else
        ++unreadable;
    }
    return true;
  }

  bool topIsArray_;
  std::size_t recordLevel_;
  std::size_t depth_ = 0;    // containers open now
  std::size_t skipFrom_ = 0; // depth of the outermost skipped container; 0 when none
  Key key_ = Key::other;
  bool inRecord_ = false;
  bool inFiles_ = false;
  bool filesReadable_ = true;
  Fields fields_;
  std::vector<std::string> files_;
};

// Gives nothing for malformed JSON or the wrong kind of top value, and then leaves unreadable
// untouched. Bad elements inside a valid array only raise the count. Only JSON exceptions are
// caught, so running out of memory reaches the caller.
std::optional<std::vector<RegistryEntry>> read(std::string_view json, bool topIsArray,
                                               std::size_t* unreadable = nullptr) {
  Reader reader(topIsArray);
  try {
    if (!nlohmann::json::sax_parse(json.begin(), json.end(), &reader)) return std::nullopt;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  if (unreadable) *unreadable = reader.unreadable;
  return std::move(reader.entries);
}

} // namespace

// Puts the entry first and joins its files to those of the same earlier issue, older names first:
// [a, b] stored and [b, c] added give [a, b, c].
std::vector<RegistryEntry> adding(const RegistryEntry& entry, std::span<const RegistryEntry> entries) {
  RegistryEntry merged = entry;
  merged.files.clear();
  // The views point into the source entries, which outlive this set, and not into merged.files,
  // whose strings can move as it grows.
  std::unordered_set<std::string_view> seen;
  auto append = [&](const std::vector<std::string>& files) {
    for (const std::string& file : files)
      if (seen.insert(file).second) merged.files.push_back(file);
  };
  for (const RegistryEntry& earlier : entries) {
    if (sameIssue(earlier, entry)) {
      append(earlier.files);
      break;
    }
  }
  append(entry.files);

  std::vector<RegistryEntry> result;
  result.reserve(std::min(entries.size() + 1, maxEntries));
  result.push_back(std::move(merged));
  for (const RegistryEntry& other : entries) {
    // With the new entry in front, the limit drops entries from the end of the list.
    if (result.size() == maxEntries) break;
    if (!sameIssue(other, entry)) result.push_back(other);
  }
  return result;
}

// An entry with the same hash and date wins wherever it stands in the list. Otherwise the first
// entry with that hash serves as a weaker match.
std::optional<RegistryMatch> match(const MarkPayload& payload, std::span<const RegistryEntry> entries) {
  const RegistryEntry* first = nullptr;
  const std::string date = InvisibleMark::isoDate(payload.day);
  for (const RegistryEntry& entry : entries) {
    if (entry.textHash28 != payload.textHash28) continue;
    if (entry.issuedOn == date) return RegistryMatch{entry.text, entry.files, true};
    if (!first) first = &entry;
  }
  if (!first) return std::nullopt;
  // This entry was issued on another date, so only its text is returned, with no files and the
  // flag false.
  return RegistryMatch{first->text, {}, false};
}

// Applies the same repair as toJSON before the entry is compared. Otherwise an ill-formed date or
// file name would differ from its stored form, and adding would keep both. The hash is left as it
// is.
RegistryEntry sanitized(RegistryEntry entry) {
  entry.text = validUTF8(entry.text);
  entry.issuedOn = validUTF8(entry.issuedOn);
  for (std::string& file : entry.files) file = validUTF8(file);
  return entry;
}

std::string encodeEntry(const RegistryEntry& entry) { return dump(toJSON(entry)); }

// Empty when the JSON is malformed, is not an object, or holds a record with a missing or wrong
// field.
std::optional<RegistryEntry> decodeEntry(std::string_view json) {
  std::optional<std::vector<RegistryEntry>> entries = read(json, false);
  if (!entries || entries->empty()) return std::nullopt;
  return std::move(entries->front());
}

std::string encodeHistory(std::span<const RegistryEntry> entries) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const RegistryEntry& entry : entries) array.push_back(toJSON(entry));
  return dump(array);
}

// Input that does not parse looks the same as an empty history here; parseHistory keeps the two
// apart.
std::vector<RegistryEntry> decodeHistory(std::string_view json) {
  return read(json, true).value_or(std::vector<RegistryEntry>{});
}

std::optional<std::vector<RegistryEntry>> parseHistory(std::string_view json, std::size_t* unreadable) {
  return read(json, true, unreadable);
}

} // namespace Registry

} // namespace quorvenda
