#include "header/header_text.h"

#include <memory>
#include <string_view>
#include <unordered_map>

#include "compiler/quote.h"
#include "header/cpp_name.h"

namespace {

using chunkfile::RecordKind;

// A namespace of the header and what it holds, in the order first met.
struct Namespace {
  std::string qualified;  // "assets::sprites"; "" for the top level
  // The namespaces and constants within, as text pieces or nested ones.
  struct Item {
    std::string constant;  // a constant's line
    Namespace* nested = nullptr;
    std::string name;  // the nested namespace's own name
  };
  std::vector<Item> items;
  std::unordered_map<std::string, std::unique_ptr<Namespace>> byFolder;  // by the folder's name
  std::unordered_map<std::string, std::string> takenBy;                  // C++ name: what it names

  std::string nameOf(const std::string& name) const {
    return qualified.empty() ? name : qualified + "::" + name;
  }

  // `wanted`, or the first numbered form of it that is free, for `what`.
  std::string claim(const std::string& wanted, const std::string& what, std::string& clash) {
    std::string name = wanted;
    for (unsigned number = 2; takenBy.contains(name); ++number) name = numberedName(wanted, number);
    if (name != wanted) clash = takenBy[wanted];
    takenBy[name] = what;
    return name;
  }
};

// The id's text as a C++ string literal: printable ASCII as it is, every
// other byte in octal, so that the bytes do not depend on how a compiler
// reads the source's encoding.
std::string literalOf(std::string_view text) {
  static constexpr char kOctal[] = "01234567";
  std::string literal = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"' || c == '?') {
      literal.push_back('\\');
      literal.push_back(c);
    } else if (byte >= 0x20 && byte < 0x7f) {
      literal.push_back(c);
    } else {
      literal.push_back('\\');
      literal.push_back(kOctal[byte >> 6U]);
      literal.push_back(kOctal[(byte >> 3U) & 7U]);
      literal.push_back(kOctal[byte & 7U]);
    }
  }
  return literal + "\"";
}

// A name for a comment: printable ASCII but the backslash (which would
// join the next line to the comment), anything else as '?'.
std::string commentText(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    shown.push_back(byte >= 0x20 && byte < 0x7f && c != '\\' ? c : '?');
  }
  return shown;
}

std::string_view kindEnumerator(RecordKind kind) {
  switch (kind) {
    case RecordKind::Picture: return "Picture";
    case RecordKind::Wave: return "Wave";
    case RecordKind::Data: break;
  }
  return "Data";
}

// The id's folders and last part; empty parts (from "a\\b", a leading or a
// trailing '\') are no folders.
std::vector<std::string> partsOf(std::string_view id) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = id.find('\\', start);
    const std::string_view part =
        id.substr(start, cut == std::string_view::npos ? cut : cut - start);
    if (!part.empty()) parts.emplace_back(part);
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  if (parts.empty()) parts.emplace_back();
  return parts;
}

// The chunk file's name without its folders and its extension.
std::string stemOf(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\/");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot != 0) name = name.substr(0, dot);
  return std::string(name);
}

class HeaderBuilder {
 public:
  explicit HeaderBuilder(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

  void addChunkFile(const PackedChunkFile& file) {
    std::string clash;
    const std::string name =
        top_.claim(cppName(stemOf(file.name), true), "the chunk file " + quote(file.name), clash);
    if (!clash.empty()) {
      diagnostics_.warning("the chunk file " + quote(file.name) + " is the namespace " + name +
                           " in the header, as " + cppName(stemOf(file.name), true) +
                           " is that of " + clash);
    }
    auto space = std::make_unique<Namespace>();
    space->qualified = name;
    Namespace& chunkSpace = *space;
    owned_.push_back(std::move(space));
    const std::size_t count = file.records.size();
    top_.items.push_back({"// " + commentText(file.name) + ": " + std::to_string(count) +
                              (count == 1 ? " record\n" : " records\n"),
                          &chunkSpace, name});
    for (std::size_t index = 0; index < file.records.size(); ++index) {
      addRecord(chunkSpace, file.records[index], index);
    }
  }

  std::string text() const {
    std::string text =
        "// The records of the chunk files that chunkc packed, each a constant with its id,\n"
        "// kind and index in its chunk file, for chunkfile::Archive::find. Written by\n"
        "// chunkc --header, and written again only when it changes. Do not edit.\n"
        "#pragma once\n"
        "\n"
        "#include <chunkfile/record_name.h>\n";
    for (const Namespace::Item& item : top_.items) {
      text += "\n" + item.constant;
      appendNamespace(text, item.name, *item.nested);
    }
    return text;
  }

 private:
  void addRecord(Namespace& chunkSpace, const PackedRecord& record, std::size_t index) {
    const std::vector<std::string> parts = partsOf(record.id);
    Namespace* space = &chunkSpace;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) space = &folder(*space, parts[i], record);
    std::string clash;
    const std::string wanted = cppName(parts.back(), false);
    const std::string name = space->claim(wanted, "the id " + quote(record.id), clash);
    if (!clash.empty()) {
      diagnostics_.warningAt(record.at, "the id " + quote(record.id) + " is " +
                                            space->nameOf(name) + " in the header, as " +
                                            space->nameOf(wanted) + " names " + clash);
    }
    space->items.push_back(
        {"inline constexpr ::chunkfile::RecordName " + name + "{" + literalOf(record.id) +
             ", ::chunkfile::RecordKind::" + std::string(kindEnumerator(record.kind)) + ", " +
             std::to_string(index) + "};\n",
         nullptr,
         {}});
  }

  // The namespace of the folder `part` within `parent`, made when new.
  Namespace& folder(Namespace& parent, const std::string& part, const PackedRecord& record) {
    const auto found = parent.byFolder.find(part);
    if (found != parent.byFolder.end()) return *found->second;
    std::string clash;
    const std::string wanted = cppName(part, false);
    const std::string name = parent.claim(wanted, "the folder " + quote(part), clash);
    if (!clash.empty()) {
      diagnostics_.warningAt(record.at, "the folder " + quote(part) + " of the id " +
                                            quote(record.id) + " is the namespace " +
                                            parent.nameOf(name) + " in the header, as " +
                                            parent.nameOf(wanted) + " names " + clash);
    }
    auto space = std::make_unique<Namespace>();
    space->qualified = parent.nameOf(name);
    Namespace& made = *space;
    parent.byFolder.emplace(part, std::move(space));
    parent.items.push_back({{}, &made, name});
    return made;
  }

  static void appendNamespace(std::string& text, const std::string& name, const Namespace& space) {
    text += "namespace " + name + " {\n";
    for (const Namespace::Item& item : space.items) {
      if (item.nested == nullptr) {
        text += item.constant;
      } else {
        appendNamespace(text, item.name, *item.nested);
      }
    }
    text += "}  // namespace " + name + "\n";
  }

  Diagnostics& diagnostics_;
  Namespace top_;
  std::vector<std::unique_ptr<Namespace>> owned_;
};

}  // namespace

std::string headerText(const std::vector<PackedChunkFile>& chunkFiles, Diagnostics& diagnostics) {
  HeaderBuilder builder(diagnostics);
  for (const PackedChunkFile& file : chunkFiles) builder.addChunkFile(file);
  return builder.text();
}
