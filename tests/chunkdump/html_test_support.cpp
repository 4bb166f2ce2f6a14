#include "html_test_support.h"

#include "test_support.h"

namespace test {

namespace {

std::string pictureImage(const PictureFields& f) {
  return u32le(f.flags) + u32le(f.layerType) + f32le(f.opacity) + u32le(f.colorKey) +
         u32le(f.sysMem) + std::string(128, '\0');
}

std::string waveImage(const WaveFields& f) {
  return std::string(8, '\0') + f64le(f.volume) + f64le(f.balance) + u32le(f.loop) + u32le(0);
}

std::string record(std::string_view id, std::string_view path, std::uint32_t kind,
                   const std::string& image, std::string_view payload) {
  const auto length = static_cast<std::uint32_t>(image.size() + payload.size());
  return recordHead(id, path, kind, length) + image + std::string(payload);
}

std::string u16le(std::uint16_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

}  // namespace

std::string pictureRecord(std::string_view id, std::string_view path, const PictureFields& fields,
                          std::string_view payload) {
  return record(id, path, 1, pictureImage(fields), payload);
}

std::string waveRecord(std::string_view id, std::string_view path, const WaveFields& fields,
                       std::string_view payload) {
  return record(id, path, 2, waveImage(fields), payload);
}

std::string dataRecord(std::string_view id, std::string_view path, std::string_view payload) {
  return record(id, path, 0, "", payload);
}

std::string bmpFile(std::size_t width, const std::vector<std::uint32_t>& pixels) {
  const std::size_t height = pixels.size() / width;
  const std::size_t rowSize = (width * 3 + 3) / 4 * 4;
  std::string rows;
  for (std::size_t y = height; y-- > 0;) {  // bottom row first
    std::string row;
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t rgb = pixels[y * width + x];
      row += {static_cast<char>(rgb & 0xFF), static_cast<char>(rgb >> 8 & 0xFF),
              static_cast<char>(rgb >> 16 & 0xFF)};
    }
    row.resize(rowSize, '\0');
    rows += row;
  }
  const auto dataSize = static_cast<std::uint32_t>(rows.size());
  return "BM" + u32le(54 + dataSize) + u32le(0) + u32le(54) + u32le(40) +
         u32le(static_cast<std::uint32_t>(width)) + u32le(static_cast<std::uint32_t>(height)) +
         u16le(1) + u16le(24) + u32le(0) + u32le(dataSize) + u32le(2835) + u32le(2835) + u32le(0) +
         u32le(0) + rows;
}

std::string wavFile(std::size_t samples) {
  std::string data;
  for (std::size_t i = 0; i < samples; ++i) data.push_back(i / 8 % 2 == 0 ? '\x40' : '\xc0');
  const std::string format =
      "fmt " + u32le(16) + u16le(1) + u16le(1) + u32le(8000) + u32le(8000) + u16le(1) + u16le(8);
  const std::string body =
      "WAVE" + format + "data" + u32le(static_cast<std::uint32_t>(data.size())) + data;
  return "RIFF" + u32le(static_cast<std::uint32_t>(body.size())) + body;
}

std::vector<std::string> openTags(std::string_view page, std::string_view name) {
  std::vector<std::string> tags;
  const std::string start = "<" + std::string(name);
  for (std::size_t at = page.find(start); at != std::string_view::npos;
       at = page.find(start, at + 1)) {
    const char after = page.size() > at + start.size() ? page[at + start.size()] : '\0';
    if (after != ' ' && after != '>') continue;
    tags.emplace_back(page.substr(at, page.find('>', at) - at + 1));
  }
  return tags;
}

std::string attribute(std::string_view tag, std::string_view name, bool* has) {
  const std::string start = " " + std::string(name) + "=\"";
  const std::size_t at = tag.find(start);
  if (has != nullptr) *has = at != std::string_view::npos;
  if (at == std::string_view::npos) return "";
  const std::size_t from = at + start.size();
  return std::string(tag.substr(from, tag.find('"', from) - from));
}

std::string tagSkeleton(std::string_view page) {
  std::string skeleton;
  bool inTag = false;
  bool inValue = false;
  for (char c : page) {
    if (!inTag) {
      if (c == '<') {
        inTag = true;
        skeleton.push_back(c);
      }
      continue;
    }
    if (c == '"') {
      inValue = !inValue;
      skeleton.push_back(c);
    } else if (!inValue) {
      skeleton.push_back(c);
      if (c == '>') {
        inTag = false;
        skeleton.push_back('\n');
      }
    }
  }
  return skeleton;
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++n;
  }
  return n;
}

}  // namespace test
