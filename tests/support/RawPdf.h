// SPDX-License-Identifier: AGPL-3.0-or-later
// RawPdf: writes PDFs object by object, so that tests can build structures a
// PDF library would refuse to make (cycles, lying lengths, odd resources).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quorvenda::testing {

class RawPdf {
public:
  using Bytes = std::vector<std::uint8_t>;

  /// A new object number.
  int reserve() { return next_++; }
  /// Sets object id to a plain object, e.g. "<< /Type /Pages ... >>".
  void set(int id, std::string body);
  /// Sets object id to a stream; "/Length n" is added unless the dictionary text has one.
  void setStream(int id, std::string dictionary, const Bytes& data);
  int add(std::string body) {
    const int id = reserve();
    set(id, std::move(body));
    return id;
  }
  int addStream(std::string dictionary, const Bytes& data) {
    const int id = reserve();
    setStream(id, std::move(dictionary), data);
    return id;
  }

  /// The file with a correct cross-reference table and the given catalog.
  Bytes build(int catalog) const;

  /// "n 0 R".
  static std::string ref(int id) { return std::to_string(id) + " 0 R"; }

  /// Finishes a whole document: one page per entry, each with its resources
  /// dictionary text (which may refer to objects added before) and content
  /// stream, on a media box of width x height points.
  struct Page {
    double width = 595.28, height = 841.89;
    std::string resources = "<< >>";
    std::string content;
  };
  Bytes withPages(const std::vector<Page>& pages);

  /// An image XObject dictionary for JPEG bytes of the given pixel size.
  static std::string jpegImage(int width, int height);

private:
  int next_ = 1;
  std::map<int, Bytes> objects_;
};

} // namespace quorvenda::testing
