// chunkdump --html without a browser: what the page says about each record,
// that nothing from the file changes the page's markup, that the security
// policy allows exactly the page's own script and style, what is embedded
// under the limits, and the command line around it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "chunkdump/html_test_support.h"
#include "display_text.h"
#include "html/base64.h"
#include "html/page.h"
#include "html/preview.h"
#include "html/preview_budget.h"
#include "html/text.h"
#include "options.h"
#include "support/test_support.h"

namespace {

using test::attribute;
using test::cardsOf;
using test::dataRecord;
using test::member;
using test::openTags;
using test::pictureRecord;
using test::waveRecord;

// 0x2c is 0x04 | 0x08 | 0x20, the three bits that the PropertiesInWords cases show turn on layer
// type, opacity and colour key, so a picture given these flags has every property counted.
constexpr std::uint32_t kAllFlags = 0x2c;

// Everything one call of writeHtmlPage leaves behind: its result, the page text, the damage it
// reported, and how many times it handed over a piece.
struct Page {
  bool wellFormed = false;
  std::string html;
  chunkfile::ReadError damage;
  // Counts the sink's calls, so a test can check that the page went out in several pieces rather
  // than as one string.
  std::size_t pieces = 0;
};

// Builds the page for the bytes of a chunk file under the given preview limits; "test.chk" is only
// the name the page shows for the file.
Page pageOf(const std::string& file, const PreviewLimits& limits = {}) {
  Page page;
  // The lambda appends each piece as it arrives, so page.html ends up as the pieces joined in
  // order; the result is false for a damaged or non-chunk file, as the damage tests expect.
  page.wellFormed = writeHtmlPage(
      "test.chk", test::bytesOf(file), limits,
      [&page](std::string_view piece) {
        page.html.append(piece);
        ++page.pieces;
      },
      page.damage);
  return page;
}

// The text between `open` and the next `close` after it, from `from` on.
std::string between(const std::string& text, const std::string& open, const std::string& close,
                    std::size_t from = 0) {
  // An open text that is not found gives "", which the tests' comparisons treat as a failure
  // rather than an exception.
  const std::size_t start = text.find(open, from);
  if (start == std::string::npos) return "";
  // If close is missing, end is npos and the length below wraps to a huge value, so substr takes
  // the rest of the text.
  const std::size_t end = text.find(close, start + open.size());
  // For example, between("a<b>c</b>", "<b>", "</b>") finds start 1 and end 5, and so takes 5 - 1 -
  // 3 = 1 character from offset 4: "c".
  return text.substr(start + open.size(), end - start - open.size());
}

// The field `name` of the card with `index`.
std::string cardField(const std::string& html, std::size_t index, const std::string& name) {
  const auto cards = test::cardsOf(html);
  // An index past the last card gives "" instead of reading out of range.
  return index < cards.size() ? test::cardField(cards[index], name) : "";
}

// The block of embedded payloads.
std::string payloadBlock(const std::string& html) {
  // The payloads travel as one text/plain script block, which the browser does not run; each media
  // card's "payload" member is an [offset, length] pair into this Base64 text.
  return between(html, "<script type=\"text/plain\" id=\"payloads\">", "</script>");
}

// The four colours are given as 0xRRGGBB values; kSound is the sound that the summary test expects
// to read as 0.010 s, 8000 Hz, mono, 8-bit PCM.
const std::string kSprite = test::bmpFile(2, {0xff8000, 0x0080ff, 0x000000, 0xffffff});
const std::string kSound = test::wavFile(80);

// One record of each kind after the "CHNK" tag: a picture with all flags, layer type 4, opacity
// 0.5, colour key 0xff8000 and system memory 1; a looping sound at volume 0.8 and balance -0.25;
// and six bytes of data.
std::string sampleFile() {
  return "CHNK" +
         pictureRecord("hero", "art\\hero.bmp", {kAllFlags, 4, 0.5F, 0xff8000, 1}, kSprite) +
         waveRecord("jump", "jump.wav", {0.8, -0.25, 1}, kSound) +
         dataRecord("level", "level.dat", "LVL1\x01\x02");
}

TEST(HtmlText, EscapesForContentAttributesAndScriptBlocks) {
  const std::pair<std::string, std::string> texts[] = {
      {"<a href=\"x\">'&'</a>", "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;"},
      {"caf\xc3\xa9 \x1b[2J\xff", "caf\xc3\xa9 \\x1b[2J\\xff"},
      {"&amp;", "&amp;amp;"},
  };
  for (const auto& [bytes, html] : texts) EXPECT_EQ(htmlText(bytes), html) << bytes;
  EXPECT_EQ(jsonForScriptBlock("{\"a\":\"</script><!--<\"}"),
            "{\"a\":\"\\u003c/script>\\u003c!--\\u003c\"}");
}

TEST(HtmlPage, SummaryAndOneCardPerRecordInOrder) {
  const Page page = pageOf(sampleFile());
  EXPECT_TRUE(page.wellFormed);
  // The header carries the counts and status as data attributes for the script and for tests.
  const auto summary = openTags(page.html, "header");
  ASSERT_EQ(summary.size(), 1U);
  EXPECT_EQ(attribute(summary[0], "data-records"), "3");
  EXPECT_EQ(attribute(summary[0], "data-status"), "ok");
  const auto cards = cardsOf(page.html);
  ASSERT_EQ(cards.size(), 3U);
  const char* kinds[] = {"picture", "wave", "data"};
  const char* ids[] = {"hero", "jump", "level"};
  const char* formats[] = {"BMP", "WAV", ""};
  // Media records wait for the script to decode them; the data record is shown from its bytes on
  // the page.
  const char* previews[] = {"pending", "pending", "bytes"};
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(member(cards[i], "index"), std::to_string(i));
    EXPECT_EQ(member(cards[i], "kind"), kinds[i]);
    EXPECT_EQ(member(cards[i], "id"), ids[i]);
    EXPECT_EQ(member(cards[i], "format"), formats[i]);
    EXPECT_EQ(member(cards[i], "preview"), previews[i]);
    EXPECT_EQ(member(cards[i], "marks"), "[]");
  }
  EXPECT_EQ(member(cards[0], "path"), "art\\hero.bmp");
  EXPECT_EQ(cardField(page.html, 0, "offset"), "4");
  EXPECT_EQ(cardField(page.html, 0, "path"), "art\\hero.bmp");
  // A card lists its fields as JSON triples of name, value and kind, so the backslash in the path
  // appears doubled.
  EXPECT_NE(cards[0].find("[\"path\",\"art\\\\hero.bmp\",\"text\"]"), std::string::npos);
  EXPECT_EQ(cardField(page.html, 0, "size"), std::to_string(kSprite.size()) + " bytes");
  EXPECT_EQ(cardField(page.html, 1, "sound"), "0.010 s, 8000 Hz, mono, 8-bit PCM");
  EXPECT_EQ(cardField(page.html, 2, "size"), "6 bytes");
  EXPECT_NE(page.html.find("<dt>records</dt><dd>3</dd>"), std::string::npos);
  // The total is the three payloads: the sprite, the sound and the 6 bytes of "LVL1\x01\x02".
  EXPECT_NE(page.html.find("<dt>payload bytes</dt><dd>" +
                           std::to_string(kSprite.size() + kSound.size() + 6) + "</dd>"),
            std::string::npos);
  // The summary by kind, each kind a button that fills the search box.
  EXPECT_NE(page.html.find("<tr data-kind=\"picture\"><th><button type=\"button\" "
                           "data-filter=\"picture\">picture</button></th><td>1</td><td>" +
                           std::to_string(kSprite.size()) + " bytes</td><td>BMP 1</td></tr>"),
            std::string::npos);
  // The level data counts as binary, since its \x01 byte is a control character; the text test
  // treats "a\x01b" the same way.
  EXPECT_NE(page.html.find("<td>binary 1</td>"), std::string::npos);
  // The page has two inputs and no others: the search box and the "only marked" switch.
  EXPECT_EQ(openTags(page.html, "input").size(), 2U);  // the search box and "only marked"
  // The script makes the cards.
  EXPECT_EQ(between(page.html, "<main", "</main>"), " class=\"cards\" id=\"cards\">");
  // The page goes out a card at a time, not as one piece.
  EXPECT_GE(page.pieces, 5U);
}

// What the script is handed: the decided settings with each card, the
// payloads one after another in one block for the whole page.
TEST(HtmlPage, EmbedsEachMediaPayloadWithItsSettings) {
  // Only the sprite and the sound are Base64-encoded into the payload block; the data record's
  // bytes are not put there.
  const Page page = pageOf(sampleFile());
  const auto blocks = openTags(page.html, "script");
  ASSERT_EQ(blocks.size(), 3U);  // the records, the payloads and the page's own script
  const auto cards = cardsOf(page.html);
  ASSERT_EQ(cards.size(), 3U);
  const std::string sprite = base64(kSprite);
  const std::string sound = base64(kSound);
  // The colour key 0xff8000 is split into 255, 128 and 0, and layer type 4 with its flag set
  // becomes the blend mode plus-lighter.
  EXPECT_EQ(member(cards[0], "draw"),
            "{\"type\":\"image/bmp\",\"colorKey\":[255,128,0],\"opacity\":0.5,"
            "\"blend\":\"plus-lighter\"}");
  EXPECT_EQ(member(cards[0], "payload"), "[0," + std::to_string(sprite.size()) + "]");
  EXPECT_EQ(member(cards[1], "play"),
            "{\"type\":\"audio/wav\",\"volume\":0.8,\"pan\":-0.25,\"loop\":true}");
  // The sound's payload begins where the sprite's Base64 ends, so the offsets follow the order of
  // the records.
  EXPECT_EQ(member(cards[1], "payload"),
            "[" + std::to_string(sprite.size()) + "," + std::to_string(sound.size()) + "]");
  // A data record has no payload member at all, so member gives "".
  EXPECT_EQ(member(cards[2], "payload"), "");
  EXPECT_EQ(payloadBlock(page.html), sprite + sound);
  // The records block comes after the cards' main element in the document.
  EXPECT_LT(page.html.find("</main>"), page.html.find("id=\"records\""));
}

// A policy source 'sha256-BASE64' as the digest's hex digits, decoded here
// rather than with the page's own Base64; "" when it is no such source.
std::string digestOfSource(std::string_view source) {
  // The standard Base64 alphabet, so a character's position in it is its 6-bit value.
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // A source has the form 'sha256-…': the 8 characters of the quote and prefix and the closing
  // quote are removed, 9 in all.
  if (!source.starts_with("'sha256-") || !source.ends_with("'")) return "";
  source = source.substr(8, source.size() - 9);
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (char c : source) {
    // Padding ends the digits; a SHA-256 digest is 43 digits and one '=', so 258 bits give 32
    // bytes with 2 bits left over.
    if (c == '=') break;
    const std::size_t value = kAlphabet.find(c);
    // Any character outside the alphabet means the source is not such a digest.
    if (value == std::string_view::npos) return "";
    // Bits accumulate 6 at a time; the unsigned shift discards high bits, and only the lowest
    // count + 8 of them are still needed.
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      // Once 8 or more bits are pending, the top 8 of them form the next byte.
      bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  // Hex digits, so the result can be compared with the digests the build passes in.
  return hexString(bytes);
}

// The browser runs the inline script and applies the inline style only if
// the policy names their exact bytes: the page holds page.js and page.css
// as they are, and the policy their digests as CMake computes them.
TEST(HtmlPage, PolicyAllowsExactlyThePagesOwnScriptAndStyle) {
  const Page page = pageOf(sampleFile());
  const std::string policy =
      between(page.html, "http-equiv=\"Content-Security-Policy\" content=\"", "\"");
  // The last bare <script> tag is the page's own; the records and payloads blocks open with
  // attributes and do not match.
  const std::size_t pageScript = page.html.rfind("<script>");
  const std::string script = between(page.html, "<script>", "</script>", pageScript);
  const std::string style = between(page.html, "<style>", "</style>");
  // The page must hold the files byte for byte, or their digests would not match the policy.
  EXPECT_EQ(script, test::readFile(CHUNKDUMP_HTML_DIR "/page.js"));
  EXPECT_EQ(style, test::readFile(CHUNKDUMP_HTML_DIR "/page.css"));

  const std::string scriptSource = between(policy, "script-src ", ";");
  const std::string styleSource = between(policy, "style-src ", ";");
  // Both sides are compared as hex, so this checks the page's Base64 against the build's digests
  // without using the page's own encoder.
  EXPECT_EQ(digestOfSource(scriptSource), CHUNKDUMP_PAGE_SCRIPT_SHA256);
  EXPECT_EQ(digestOfSource(styleSource), CHUNKDUMP_PAGE_STYLE_SHA256);
  // Everything else is denied by default; media may come only from blob: URLs, and no base or form
  // target is allowed.
  EXPECT_EQ(policy, "default-src 'none'; script-src " + scriptSource + "; style-src " +
                        styleSource + "; media-src blob:; base-uri 'none'; form-action 'none'");
  // Nothing in the script or the style could end its element early.
  for (const std::string& text : {script, style}) {
    // "</" or "<!--" inside the inline script or style could end its element early or change how
    // the browser parses it.
    EXPECT_EQ(text.find("</"), std::string::npos);
    EXPECT_EQ(text.find("<!--"), std::string::npos);
  }
  // Exactly three meta tags are allowed, and no text from the file adds another.
  EXPECT_EQ(openTags(page.html, "meta").size(), 3U);
  // The policy meta tag must come before the title in the head.
  EXPECT_LT(page.html.find("Content-Security-Policy"), page.html.find("<title>"));
}

// Ids, paths and payload bytes that try to open tags, end attributes or
// leave a script block give a page with the same markup as tame ones.
TEST(HtmlPage, HostileTextsLeaveTheMarkupAsItIs) {
  const std::string hostile[] = {
      "<img src=x onerror=alert(1)>",
      "</script><script>alert(1)</script>",
      "\" onmouseover=\"alert(1)",
      "' autofocus onfocus='alert(1)",
      "<!--",
      "&lt;b&gt;\xff\xfe<",
      "\xe2\x80\xae<svg onload=alert(1)>",
  };
  std::string file = "CHNK";
  std::string tame = "CHNK";
  for (const std::string& text : hostile) {
    // A tame text of the same length keeps sizes and offsets equal, so any difference in tag
    // structure can come only from escaping.
    const std::string same(text.size(), 'x');
    // The "BM" start makes the payload read as a BMP, so this picture is embedded and given a
    // payload.
    file += pictureRecord(text, text, {kAllFlags, 0, 1, 0, 0}, "BM" + text);
    tame += pictureRecord(same, same, {kAllFlags, 0, 1, 0, 0}, "BM" + same);
    file += dataRecord(text, text, text);
    tame += dataRecord(same, same, same);
    // Without flags and without the "BM" start, the picture is in no known format and is shown as
    // hex and text instead.
    file += pictureRecord(text, text, {}, text);  // no picture: shown as hex and text
    tame += pictureRecord(same, same, {}, same);
  }
  const Page page = pageOf(file);
  // The hostile page's tag structure, with texts and attributes set aside, equals the tame page's.
  EXPECT_EQ(test::tagSkeleton(page.html), test::tagSkeleton(pageOf(tame).html));
  EXPECT_EQ(page.html.find("<img"), std::string::npos);
  EXPECT_EQ(page.html.find("<svg"), std::string::npos);
  EXPECT_EQ(page.html.find("<!--"), std::string::npos);
  // The only script elements are the page's three, whatever the texts hold.
  EXPECT_EQ(test::occurrences(page.html, "<script"), 3U);
  // One payload for each hostile text: only the BMP pictures are embedded.
  EXPECT_EQ(test::occurrences(page.html, "\"payload\":"), std::size(hostile));

  // In the block of records no '<' is left, and each text reads back whole.
  const std::string records = between(page.html, "id=\"records\">", "</script>");
  EXPECT_EQ(records.find('<'), std::string::npos);
  const auto cards = cardsOf(page.html);
  // Each hostile text gave three cards, in the order picture, data, unknown picture, so card 3k
  // belongs to hostile[k].
  ASSERT_EQ(cards.size(), 3 * std::size(hostile));
  EXPECT_EQ(member(cards[0], "id"), hostile[0]);
  EXPECT_EQ(member(cards[3], "path"), hostile[1]);
  EXPECT_EQ(member(cards[6], "id"), hostile[2]);
  EXPECT_EQ(member(cards[9], "id"), hostile[3]);
  // Read back from the records block, the invalid bytes of hostile[5] show as \x escapes, while
  // the entity text and the '<' come back as written.
  EXPECT_EQ(member(cards[15], "id"), "&lt;b&gt;\\xff\\xfe<");
  // The hex dump's text column holds the bytes as they are, for the DOM.
  EXPECT_NE(member(cards[4], "hex").find("|</script><script|"), std::string::npos);
}

TEST(HtmlPage, DamagedFileShowsTheRecordsBeforeTheDamageThenTheError) {
  // Two good records, then the head of a record of kind 7, which the reader does not know.
  const std::string file = "CHNK" + dataRecord("a", "a.dat", "abc") + dataRecord("b", "b", "") +
                           test::recordHead("bad", "", 7, 0);
  const Page page = pageOf(file);
  EXPECT_FALSE(page.wellFormed);
  // The record number counts from zero, so the third record is the damaged one and the two before
  // it are still shown.
  EXPECT_EQ(page.damage.message(), "record 2 at offset 535: unknown kind 7");
  const auto summary = openTags(page.html, "header");
  ASSERT_EQ(summary.size(), 1U);
  EXPECT_EQ(attribute(summary[0], "data-records"), "2");
  EXPECT_EQ(attribute(summary[0], "data-status"), "damaged");
  EXPECT_NE(page.html.find("damaged: record 2 at offset 535: unknown kind 7"), std::string::npos);
  EXPECT_EQ(cardsOf(page.html).size(), 2U);
  const auto damage = openTags(page.html, "section");
  // The page has two sections: a legend first, then the damage, which comes after the cards.
  ASSERT_EQ(damage.size(), 2U);  // the legend, then the damage
  EXPECT_EQ(damage[1], "<section class=\"damage\" data-record=\"2\" data-offset=\"535\">");
  EXPECT_LT(page.html.find("</main>"), page.html.find("class=\"damage\""));

  // Bytes that are no chunk file at all give no records and damage at offset 0, with no record
  // number.
  const Page notChunk = pageOf("GIF89a");
  EXPECT_FALSE(notChunk.wellFormed);
  EXPECT_EQ(attribute(openTags(notChunk.html, "header")[0], "data-records"), "0");
  EXPECT_EQ(openTags(notChunk.html, "section")[1], "<section class=\"damage\" data-offset=\"0\">");
}

TEST(HtmlPage, ShowsTheFirstBytesOfDataAndOfWhatTheBrowserIsNotGiven) {
  std::string bytes(300, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  // 2 + 106 = 108 bytes, more than the 64 shown for a picture in no known format.
  const std::string unknown = "\x01\x02" + std::string(106, 'p');
  const Page page =
      pageOf("CHNK" + dataRecord("d", "", bytes) + dataRecord("e", "", "") +
             pictureRecord("tga", "art\\a.TGA", {}, std::string(20, '\0')) +
             pictureRecord("dds", "a.dds", {}, "DDS |...") + pictureRecord("odd", "", {}, unknown) +
             waveRecord("ogg", "a.ogg", {}, "OggS") + waveRecord("riff", "", {}, "RIFF1234AVI ") +
             pictureRecord("wav", "", {}, kSound));
  const auto cards = cardsOf(page.html);
  ASSERT_EQ(cards.size(), 8U);
  // The TGA and DDS pictures get a format but no preview; an unknown picture, a RIFF file that is
  // not WAV, and a WAV stored as a picture record are all "unknown".
  const char* previews[] = {"bytes",   "bytes",   "not-decodable", "not-decodable",
                            "unknown", "pending", "unknown",       "unknown"};
  const char* formats[] = {"", "", "TGA", "DDS", "", "OGG", "", "WAV"};
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(member(cards[i], "preview"), previews[i]) << i;
    EXPECT_EQ(member(cards[i], "format"), formats[i]) << i;
  }
  const std::string hex = member(cards[0], "hex");
  // rfind from position 0 can match only at the start, so this tests that the dump begins with
  // this line.
  EXPECT_EQ(hex.rfind("00000000  00 01 02 03 04 05 06 07  08 09 0a 0b 0c 0d 0e 0f  "
                      "|................|\n",
                      0),
            0U);
  EXPECT_NE(hex.find("000000f0  f0 f1 f2 f3 f4 f5 f6 f7  f8 f9 fa fb fc fd fe ff  "
                     "|................|\n"),
            std::string::npos);
  // The dump stops after 256 bytes: there is no line for offset 0x100.
  EXPECT_EQ(hex.find("00000100"), std::string::npos);
  EXPECT_EQ(member(cards[0], "hexNote"), "The first 256 of 300 bytes.");
  EXPECT_EQ(member(cards[1], "note"), "No bytes.");
  // A format the browser cannot decode says so in one line, without bytes.
  EXPECT_EQ(member(cards[2], "note"),
            "A TGA file: browsers cannot decode this format, so it is not drawn.");
  EXPECT_EQ(member(cards[2], "hex"), "");
  // A picture in no known format shows its first 64 bytes.
  EXPECT_NE(member(cards[4], "hex").find("00000030  70 70 70"), std::string::npos);
  // 64 bytes make four lines, 00000000 to 00000030, and no more.
  EXPECT_EQ(member(cards[4], "hex").find("00000040"), std::string::npos);
  EXPECT_EQ(member(cards[4], "hexNote"), "The first 64 of 108 bytes.");
  // Of all these records, only the OGG sound is embedded.
  EXPECT_EQ(test::occurrences(page.html, "\"payload\":"), 1U);  // the OGG sound
}

// Data records that are UTF-8 text show it, JSON laid out, with the bytes
// in hex beside it; text that is long shows its start.
TEST(HtmlPage, ShowsTextAndJsonBesideTheirBytes) {
  // A repeated key and an integer beyond 64 bits: the layout keeps both keys and writes the
  // number's digits as they stand.
  const std::string json = "{\"a\": [1, 12345678901234567890], \"a\": \"</b>\"}";
  // 70000 + 2 = 70002 bytes, and the cut at 65536 falls after the x's, before the é.
  const std::string longText = std::string(70000, 'x') + "\xc3\xa9";
  // 65535 + 2 = 65537 bytes; taking 65536 would split the é, so the text ends after 65535.
  const std::string cut = std::string(65535, 'x') + "\xc3\xa9";
  const Page page = pageOf(
      "CHNK" + dataRecord("j", "a.json", json) + dataRecord("t", "a.glsl", "void main() {}\n") +
      dataRecord("l", "", longText) + dataRecord("c", "", cut) + dataRecord("b", "", "a\x01b"));
  const auto cards = cardsOf(page.html);
  ASSERT_EQ(cards.size(), 5U);
  EXPECT_EQ(member(cards[0], "preview"), "text");
  EXPECT_EQ(member(cards[0], "format"), "JSON");
  EXPECT_EQ(member(cards[0], "json"), "true");
  EXPECT_EQ(member(cards[0], "text"),
            "{\n  \"a\": [\n    1,\n    12345678901234567890\n  ],\n  \"a\": \"</b>\"\n}");
  EXPECT_EQ(member(cards[0], "hex").rfind("00000000  7b 22 61 22", 0), 0U);
  EXPECT_EQ(member(cards[1], "format"), "text");
  EXPECT_EQ(member(cards[1], "text"), "void main() {}\n");
  EXPECT_EQ(member(cards[2], "textNote"), "The first 65536 of 70002 bytes.");
  EXPECT_EQ(member(cards[2], "text").size(), 65536U);
  // Cut where a character starts, never inside one.
  EXPECT_EQ(member(cards[3], "textNote"), "The first 65535 of 65537 bytes.");
  EXPECT_EQ(member(cards[4], "preview"), "bytes");
  // The text cards are the shader, the long text and the cut text; "a\x01b" is the one binary
  // record.
  EXPECT_NE(page.html.find("<td>JSON 1, binary 1, text 3</td>"), std::string::npos);
}

struct WordsCase {
  std::string record;
  std::string field;
  std::string words;
};

// Properties in words: a flag that is not set means the value is not used;
// a value the browser cannot take says what it is played at.
TEST(HtmlPage, PropertiesInWords) {
  // A NaN opacity is reported as it is and drawn at 1.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const WordsCase cases[] = {
      {pictureRecord("p", "", {kAllFlags, 0, 1, 0xff00ff, 0}, kSprite), "layer type",
       "normal, drawn with the blend mode normal"},
      {pictureRecord("p", "", {kAllFlags, 1, 1, 0, 0}, kSprite), "layer type",
       "light, drawn with the blend mode screen"},
      {pictureRecord("p", "", {kAllFlags, 2, 1, 0, 0}, kSprite), "layer type",
       "dark, drawn with the blend mode multiply"},
      {pictureRecord("p", "", {kAllFlags, 3, 1, 0, 0}, kSprite), "layer type",
       "unknown code 3: drawn as normal"},
      {pictureRecord("p", "", {0x20, 4, 1, 0, 0}, kSprite), "layer type", "not set: normal"},
      {pictureRecord("p", "", {0, 0, 0.5F, 0, 0}, kSprite), "opacity", "not set: opaque"},
      {pictureRecord("p", "", {0x08, 0, 1.5F, 0, 0}, kSprite), "opacity", "1.5, drawn at 1"},
      {pictureRecord("p", "", {0x08, 0, -2, 0, 0}, kSprite), "opacity", "-2, drawn at 0"},
      {pictureRecord("p", "", {0x08, 0, nan, 0, 0}, kSprite), "opacity", "nan, drawn at 1"},
      {pictureRecord("p", "", {0x20, 0, 0, 0x12ff8000, 0}, kSprite), "colour key",
       "0x12ff8000: pixels of the colour #ff8000 are transparent"},
      {pictureRecord("p", "", {0x08, 0, 0, 0xff8000, 0}, kSprite), "colour key",
       "not set: no colour is transparent"},
      {pictureRecord("p", "", {0x04, 0, 0, 0, 0}, kSprite), "flags", "0x4: layer type"},
      {pictureRecord("p", "", {0x13, 0, 0, 0, 0}, kSprite), "flags", "0x13: none set"},
      {pictureRecord("p", "", {0, 0, 0, 0, 7}, kSprite), "system memory", "yes (7)"},
      {waveRecord("w", "", {1.5, 0, 0}, kSound), "volume", "1.5, played at 1"},
      {waveRecord("w", "", {std::nan(""), 0, 0}, kSound), "volume", "nan, played at 1"},
      {waveRecord("w", "", {0.25, -3, 0}, kSound), "balance", "-3: to the left, played at -1"},
      {waveRecord("w", "", {0.25, 0, 0}, kSound), "balance", "0: centred"},
      {waveRecord("w", "", {0.25, 0, 0}, kSound), "loop", "no: plays once"},
      {waveRecord("w", "", {0.25, 0, 2}, kSound), "loop", "yes (2): plays in a loop"},
      {dataRecord("d", "", "x"), "properties", "none"},
  };
  // Each record is the only one in its file, so its card is card 0.
  for (const WordsCase& c : cases) {
    EXPECT_EQ(cardField(pageOf("CHNK" + c.record).html, 0, c.field), c.words) << c.words;
  }
}

// What the script applies is decided here: the flags say which properties
// count, and values are brought into what the browser takes.
TEST(HtmlPreview, DecidesWhatTheBrowserApplies) {
  chunkfile::PictureProperties picture;
  picture.layerType = 4;
  picture.opacity = 0.25F;
  picture.colorKey = 0x00ff8000;
  // With flags 0, none of the set values applies: no key, full opacity and normal blending.
  PictureLook look = pictureLook(picture);  // no flag set: none applies
  EXPECT_FALSE(look.keyed);
  EXPECT_EQ(look.opacity, 1.0F);
  EXPECT_EQ(look.blendMode, "normal");
  picture.flags = kAllFlags;
  look = pictureLook(picture);
  EXPECT_TRUE(look.keyed);
  // The colour key 0x00ff8000 is split into its red, green and blue bytes.
  EXPECT_EQ(look.keyRed, 0xff);
  EXPECT_EQ(look.keyGreen, 0x80);
  EXPECT_EQ(look.keyBlue, 0x00);
  EXPECT_EQ(look.opacity, 0.25F);
  EXPECT_EQ(look.blendMode, "plus-lighter");
  picture.layerType = 3;
  // Layer type 3 has no blend mode, so blendModeOf gives "" and pictureLook falls back to normal.
  EXPECT_EQ(pictureLook(picture).blendMode, "normal");
  EXPECT_EQ(blendModeOf(3), "");

  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    chunkfile::WaveProperties wave;
    SoundLook look;
  } sounds[] = {
      {{0.8, 0.25, 1}, {0.8, 0.25, true}},
      {{-1, -inf, 0}, {0, -1, false}},
      {{inf, 7, 0xffffffff}, {1, 1, true}},
      {{std::nan(""), std::nan(""), 0}, {1, 0, false}},
  };
  for (const auto& c : sounds) {
    const SoundLook got = soundLook(c.wave);
    EXPECT_EQ(got.volume, c.look.volume) << c.wave.volume;
    EXPECT_EQ(got.pan, c.look.pan) << c.wave.balance;
    EXPECT_EQ(got.loop, c.look.loop) << c.wave.loop;
  }
}

TEST(HtmlPreview, BudgetEmbedsWhatFitsEachAndAllLimits) {
  // Limits of 100 bytes for one payload and 250 for the whole page.
  PreviewBudget budget({100, 250});
  std::string why;
  // A payload of exactly the limit fits.
  EXPECT_TRUE(budget.take(100, why));
  EXPECT_FALSE(budget.take(101, why));
  EXPECT_EQ(why,
            "101 bytes is more than the preview limit of 100 bytes for one payload "
            "(--preview-limit)");
  EXPECT_TRUE(budget.take(100, why));
  // 200 taken plus 51 would make 251, over the page limit of 250.
  EXPECT_FALSE(budget.take(51, why));
  EXPECT_EQ(why,
            "the page's previews already hold 200 bytes of their limit of 250 bytes "
            "(--page-limit)");
  // 200 + 50 = 250, exactly the page limit, so a refusal does not stop smaller payloads after it.
  EXPECT_TRUE(budget.take(50, why));  // a smaller one after it still fits
  EXPECT_TRUE(budget.take(0, why));
  // The page is full: even 1 byte would make 251.
  EXPECT_FALSE(budget.take(1, why));
  EXPECT_EQ(budget.embedded(), 4U);
  // Embedded were 100, 100, 50 and 0 bytes; left out were 101, 51 and 1.
  EXPECT_EQ(budget.leftOut(), 3U);

  // Only exact multiples of 1024 get KiB or MiB; 1000 stays in bytes, and 1 gets the singular.
  EXPECT_EQ(byteCountText(16 * PreviewLimits::kMiB), "16 MiB");
  EXPECT_EQ(byteCountText(3072), "3 KiB");
  EXPECT_EQ(byteCountText(1000), "1000 bytes");
  EXPECT_EQ(byteCountText(1), "1 byte");
  EXPECT_EQ(byteCountText(0), "0 bytes");
}

TEST(HtmlPage, PayloadsOverTheLimitsAreNotEmbedded) {
  const std::string big = test::wavFile(400);
  const Page page = pageOf("CHNK" + waveRecord("a", "", {}, kSound) + waveRecord("b", "", {}, big) +
                               waveRecord("c", "", {}, kSound) + waveRecord("d", "", {}, kSound),
                           {kSound.size() + 10, 2 * kSound.size() + 10});
  const auto cards = cardsOf(page.html);
  ASSERT_EQ(cards.size(), 4U);
  // a fits; b is too big on its own; c brings the page to two sounds; d would pass the page limit.
  const char* previews[] = {"pending", "not-embedded", "pending", "not-embedded"};
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(member(cards[i], "preview"), previews[i]) << i;
  }
  const std::string sound = base64(kSound);
  EXPECT_EQ(member(cards[0], "payload"), "[0," + std::to_string(sound.size()) + "]");
  EXPECT_EQ(member(cards[2], "payload"),
            "[" + std::to_string(sound.size()) + "," + std::to_string(sound.size()) + "]");
  // Only a and c are embedded, back to back, which matches their offsets.
  EXPECT_EQ(payloadBlock(page.html), sound + sound);
  EXPECT_EQ(member(cards[1], "note"), "Not embedded: " + std::to_string(big.size()) +
                                          " bytes is more than the preview limit of " +
                                          std::to_string(kSound.size() + 10) +
                                          " bytes for one payload (--preview-limit).");
  EXPECT_NE(page.html.find("2 payloads are not embedded"), std::string::npos);

  // Limits of 0 embed nothing, though the payload block is still written, empty.
  const Page none = pageOf(sampleFile(), {0, 0});
  EXPECT_NE(none.html.find("<script type=\"text/plain\" id=\"payloads\"></script>"),
            std::string::npos);
}

TEST(ChunkdumpOptions, SizesForTheLimits) {
  const struct {
    const char* text;
    bool ok;
    std::uint64_t bytes;
  } cases[] = {
      {"0", true, 0},
      {"1000", true, 1000},
      {"16M", true, 16 * PreviewLimits::kMiB},
      {"3K", true, 3072},
      {"2G", true, 2ULL << 30},
      {"18446744073709551615", true, 18446744073709551615ULL},
      {"18446744073709551616", false, 0},
      {"17179869184G", false, 0},
      {"", false, 0},
      {"M", false, 0},
      {"1.5M", false, 0},
      {"-1", false, 0},
      {"16m", false, 0},
      {"16MiB", false, 0},
  };
  for (const auto& c : cases) {
    std::uint64_t bytes = 0;
    EXPECT_EQ(parseByteCount(c.text, bytes), c.ok) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;  // left alone when the text is no size
  }

  Options options;
  std::string error;
  // Options and the file may come in any order; "--name=value" and "--name value" are both
  // accepted, and -o names the page.
  const char* argv[] = {"--page-limit=1K", "game.chk",        "--html", "-o",
                        "page.html",       "--preview-limit", "0"};
  ASSERT_TRUE(parseOptions(7, argv, options, error)) << error;
  EXPECT_EQ(options.mode, Options::Mode::Html);
  EXPECT_EQ(options.pagePath, "page.html");
  EXPECT_EQ(options.limits.eachPayload, 0U);
  EXPECT_EQ(options.limits.wholePage, 1024U);
  const char* defaults[] = {"--html", "game.chk"};
  // Parsing again into the same Options resets the page path and the limits, to 16 MiB for one
  // payload and 64 MiB for the page.
  ASSERT_TRUE(parseOptions(2, defaults, options, error)) << error;
  EXPECT_EQ(options.pagePath, "");
  EXPECT_EQ(options.limits.eachPayload, 16 * PreviewLimits::kMiB);
  EXPECT_EQ(options.limits.wholePage, 64 * PreviewLimits::kMiB);
}

}  // namespace
