// For the tests of chunkdump --html: records built byte by byte with the
// properties a case needs, small BMP and WAV files, and a reader of the
// tags of a page (as chunkdump writes it or as a browser serialises it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test {

struct PictureFields {
  std::uint32_t flags = 0;
  std::uint32_t layerType = 0;
  float opacity = 0;
  std::uint32_t colorKey = 0;
  std::uint32_t sysMem = 0;
};

struct WaveFields {
  double volume = 0;
  double balance = 0;
  std::uint32_t loop = 0;
};

// Whole records: head, property image and payload.
std::string pictureRecord(std::string_view id, std::string_view path, const PictureFields& fields,
                          std::string_view payload);
std::string waveRecord(std::string_view id, std::string_view path, const WaveFields& fields,
                       std::string_view payload);
std::string dataRecord(std::string_view id, std::string_view path, std::string_view payload);

// A 24-bit BMP file of `width` columns; `pixels` are 0xRRGGBB, row by row
// from the top.
std::string bmpFile(std::size_t width, const std::vector<std::uint32_t>& pixels);

// A PNG file of `width` columns, 8-bit RGB, its image data in stored
// (uncompressed) deflate blocks; `pixels` as for bmpFile.
std::string pngFile(std::size_t width, const std::vector<std::uint32_t>& pixels);

// An 8 kHz, 8-bit mono PCM WAV file of `samples` samples of a square wave.
std::string wavFile(std::size_t samples);

// The opening tags named `name` in `page`, in order, each from '<' to '>'.
std::vector<std::string> openTags(std::string_view page, std::string_view name);

// The value of the attribute `name` in an opening tag, as written (still
// escaped); "" when the tag has none, which `has` tells apart.
std::string attribute(std::string_view tag, std::string_view name, bool* has = nullptr);

// The page with every text between tags and every attribute value taken
// out: two pages with the same elements and attributes have the same one.
std::string tagSkeleton(std::string_view page);

// The cards of a page as chunkdump writes them: the JSON objects of its
// block of records, one a line.
std::vector<std::string> cardsOf(std::string_view page);

// The member `name` of a card: a string's text with its escapes read, or a
// number, array or object as written; "" when the card has none.
std::string member(std::string_view card, std::string_view name);

// The words of the card's field `name` ("" when it has none).
std::string cardField(std::string_view card, std::string_view name);

// How many times `part` occurs in `text`.
std::size_t occurrences(std::string_view text, std::string_view part);

}  // namespace test
