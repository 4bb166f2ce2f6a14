// chunkdump --html in a real browser: headless Chromium loads the page of
// the example and of a hostile file, runs the page's script under its
// security policy, and the tests read the DOM it ends with (--dump-dom).
// The script leaves what it drew in the DOM: the alpha values read back
// from each sprite's canvas and the volume read back from each player.
// Skipped where Chromium is not installed; CI installs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "chunkdump/html_test_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using test::attribute;
using test::openTags;

// The chromium program on PATH, or "" when there is none.
std::string findChromium() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const fs::path candidate = fs::path(dirs.substr(0, colon)) / "chromium";
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
    dirs = colon == std::string_view::npos ? "" : dirs.substr(colon + 1);
  }
  return "";
}

// An attribute value or a text as the browser serialised it, unescaped.
std::string unescaped(std::string_view text) {
  const std::pair<std::string_view, char> entities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}};
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& [entity, c] : entities) {
      if (text.substr(at, entity.size()) == entity) {
        out.push_back(c);
        at += entity.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(text[at++]);
  }
  return out;
}

struct BrowserRun {
  std::string dom;
  std::vector<std::string> console;  // messages the page logged: errors, policy violations
};

class HtmlInBrowser : public test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    chromium_ = findChromium();
    if (chromium_.empty()) GTEST_SKIP() << "chromium is not installed";
  }

  // Loads the page in a fresh profile, with a window tall enough that every
  // card is in view, and lets it run until it is idle.
  BrowserRun load(const std::string& page, const std::string& fragment = "") {
    const test::RunResult r = test::runProgram(
        chromium_,
        {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + (dir() / "profile").string(), "--enable-logging=stderr", "--v=0",
         "--window-size=1280,4000", "--virtual-time-budget=1000", "--dump-dom",
         "file://" + (dir() / page).string() + fragment},
        dir());
    EXPECT_EQ(r.status, 0) << r.err;
    BrowserRun run{r.out, {}};
    std::string_view log = r.err;
    while (!log.empty()) {
      const std::size_t end = log.find('\n');
      const std::string_view line = log.substr(0, end);
      if (line.find(":CONSOLE") != std::string_view::npos) run.console.emplace_back(line);
      log = end == std::string_view::npos ? "" : log.substr(end + 1);
    }
    return run;
  }

  // Runs chunkdump --html on `chunkFile` into `page`.
  void writePage(const std::string& chunkFile, const std::string& page, int status) {
    const test::RunResult r = test::runChunkdump({"--html", "-o", page, chunkFile}, dir());
    ASSERT_EQ(r.status, status) << r.err;
    ASSERT_EQ(r.out, "");
  }

  std::string chromium_;
};

// The sprite canvas (on the checkerboard) and the blended one of each card.
struct Canvases {
  std::string sprite;
  std::string blended;
};

std::vector<Canvases> canvasesOf(const std::string& dom) {
  const auto tags = openTags(dom, "canvas");
  std::vector<Canvases> pairs;
  for (std::size_t i = 0; i + 1 < tags.size(); i += 2) pairs.push_back({tags[i], tags[i + 1]});
  return pairs;
}

TEST_F(HtmlInBrowser, ExampleShowsTheSpritesTheSoundAndTheBytes) {
  fs::copy(fs::path(CHUNKC_EXAMPLES_DIR) / "game.chs", dir());
  fs::copy(fs::path(CHUNKC_EXAMPLES_DIR) / "assets", dir() / "assets");
  const test::RunResult packed = test::runChunkc({"game.chs"}, dir());
  ASSERT_EQ(packed.status, 0) << packed.err;
  writePage("game.chk", "game.html", 0);
  const BrowserRun run = load("game.html");
  EXPECT_EQ(run.console, std::vector<std::string>{});

  const auto summary = openTags(run.dom, "header");
  ASSERT_EQ(summary.size(), 1U);
  EXPECT_EQ(attribute(summary[0], "data-records"), "4");
  EXPECT_EQ(attribute(summary[0], "data-status"), "ok");
  const auto cards = openTags(run.dom, "article");
  ASSERT_EQ(cards.size(), 4U);
  const char* kinds[] = {"picture", "picture", "wave", "data"};
  const char* ids[] = {"hero", "glow", "jump", "level1"};
  const char* previews[] = {"shown", "shown", "shown", "bytes"};
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(attribute(cards[i], "data-index"), std::to_string(i));
    EXPECT_EQ(attribute(cards[i], "data-kind"), kinds[i]);
    EXPECT_EQ(attribute(cards[i], "data-id"), ids[i]);
    EXPECT_EQ(attribute(cards[i], "data-preview"), previews[i]);
  }

  // hero: the magenta around the red square is keyed out, the square is
  // opaque. glow: no magenta in it, so marked, every pixel at half
  // opacity, added.
  EXPECT_EQ(attribute(cards[0], "data-marks"), "0");
  EXPECT_EQ(attribute(cards[1], "data-marks"), "1");
  const auto canvases = canvasesOf(run.dom);
  ASSERT_EQ(canvases.size(), 2U);
  EXPECT_EQ(attribute(canvases[0].sprite, "data-alpha-counts"), "0:156 255:100");
  EXPECT_NE(canvases[0].blended.find("mix-blend-mode: normal"), std::string::npos);
  EXPECT_EQ(attribute(canvases[1].sprite, "data-alpha-counts"), "128:256");
  EXPECT_NE(canvases[1].blended.find("mix-blend-mode: plus-lighter"), std::string::npos);

  const auto players = openTags(run.dom, "audio");
  ASSERT_EQ(players.size(), 1U);
  EXPECT_EQ(attribute(players[0], "data-volume"), "0.8");
  bool loops = false;
  attribute(players[0], "loop", &loops);
  EXPECT_TRUE(loops);
  EXPECT_EQ(attribute(players[0], "src").rfind("blob:", 0), 0U);

  EXPECT_NE(run.dom.find("00000000  4c 56 4c 31 08 00 04 00"), std::string::npos);
}

TEST_F(HtmlInBrowser, HostileFileRunsNothingAndShowsExactlyItsRecords) {
  const std::string pwn = "document.title='pwned'";
  const std::vector<std::string> ids = {
      "<img src=x onerror=\"" + pwn + "\">",
      "</script><script>" + pwn + "</script>",
      "\" onmouseover=\"" + pwn,
      "<svg onload=" + pwn + ">",
      "<!--",
      "'><style>body{display:none}</style>",
      "<script>" + pwn + "</script>",
  };
  // An orange key on two of the pixels; blue, its colour with red and blue
  // swapped, on one that must stay opaque.
  const std::string sprite = test::bmpFile(2, {0xff8000, 0x0080ff, 0x000000, 0xff8000});
  const std::string sound = test::wavFile(800);
  write("hostile.chk",
        "CHNK" +
            test::pictureRecord(ids[0], "</script><script>" + pwn + "</script>",
                                {0x2c, 0, 1, 0xff8000, 0}, sprite) +
            test::pictureRecord(ids[1], "a.bmp", {0x08, 0, 0.5F, 0xff8000, 0}, sprite) +
            test::waveRecord(ids[2], "a.wav", {1.5, -0.5, 0}, sound) +
            test::waveRecord(ids[3], "b.wav", {0.25, 0, 1}, sound) +
            test::dataRecord(ids[4], "x", "</script><script>" + pwn + "</script>") +
            test::pictureRecord(ids[5], "y", {}, "<svg onload=" + pwn + ">") +
            test::dataRecord(ids[6], "z.json",
                             "{\"</script><script>" + pwn + "</script>\": [\"<img src=x>\"]}") +
            test::recordHead("cut", "", 9, 0));
  writePage("hostile.chk", "hostile.html", 1);
  // Nor does a search for markup.
  const BrowserRun run = load("hostile.html", "#filter=%3Cimg%20onerror");
  EXPECT_EQ(run.console, std::vector<std::string>{});
  EXPECT_NE(run.dom.find("<title>hostile.chk \xe2\x80\x94 chunkdump</title>"), std::string::npos);

  const auto summary = openTags(run.dom, "header");
  ASSERT_EQ(summary.size(), 1U);
  EXPECT_EQ(attribute(summary[0], "data-records"), "7");
  EXPECT_EQ(attribute(summary[0], "data-status"), "damaged");
  const auto cards = openTags(run.dom, "article");
  ASSERT_EQ(cards.size(), ids.size());
  const char* kinds[] = {"picture", "picture", "wave", "wave", "data", "picture", "data"};
  const char* previews[] = {"shown", "shown", "shown", "shown", "text", "unknown", "text"};
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(attribute(cards[i], "data-kind"), kinds[i]);
    EXPECT_EQ(unescaped(attribute(cards[i], "data-id")), ids[i]);
    EXPECT_EQ(attribute(cards[i], "data-preview"), previews[i]);
  }
  // Only the page's own elements: its script, its records and payloads, its
  // style, no image or drawing the texts named; the text shown as text.
  EXPECT_EQ(openTags(run.dom, "script").size(), 3U);
  EXPECT_NE(run.dom.find("<pre class=\"text-view\">&lt;/script&gt;&lt;script&gt;" + pwn +
                         "&lt;/script&gt;</pre>"),
            std::string::npos);
  EXPECT_NE(run.dom.find("<pre class=\"text-view json\">{\n  \"&lt;/script&gt;&lt;script&gt;" +
                         pwn + "&lt;/script&gt;\": [\n    \"&lt;img src=x&gt;\"\n  ]\n}</pre>"),
            std::string::npos);
  EXPECT_NE(run.dom.find("1 of 7 records</output>"), std::string::npos);
  EXPECT_EQ(openTags(run.dom, "style").size(), 1U);
  EXPECT_EQ(openTags(run.dom, "img").size(), 0U);
  EXPECT_EQ(openTags(run.dom, "svg").size(), 0U);
  EXPECT_EQ(run.dom.find("<!--"), std::string::npos);
  EXPECT_EQ(openTags(run.dom, "section").size(), 2U);  // the legend and the damage

  // The keyed pixels are transparent and the blue one is not; without the
  // key's flag nothing is keyed, and the opacity reaches every pixel.
  const auto canvases = canvasesOf(run.dom);
  ASSERT_EQ(canvases.size(), 2U);
  EXPECT_EQ(attribute(canvases[0].sprite, "data-alpha-counts"), "0:2 255:2");
  EXPECT_EQ(attribute(canvases[1].sprite, "data-alpha-counts"), "128:4");

  // A volume past what a player takes plays at its loudest.
  const auto players = openTags(run.dom, "audio");
  ASSERT_EQ(players.size(), 2U);
  bool loops[2] = {};
  for (std::size_t i = 0; i < 2; ++i) attribute(players[i], "loop", &loops[i]);
  EXPECT_EQ(attribute(players[0], "data-volume"), "1");
  EXPECT_FALSE(loops[0]);
  EXPECT_EQ(attribute(players[1], "data-volume"), "0.25");
  EXPECT_TRUE(loops[1]);
}

// The text of the first element with class `name` (as the browser wrote
// it, still escaped) after `from`.
std::string textOfClass(const std::string& dom, const std::string& name, std::size_t from = 0) {
  const std::size_t at = dom.find("class=\"" + name + "\">", from);
  if (at == std::string::npos) return "";
  const std::size_t start = dom.find('>', at) + 1;
  return dom.substr(start, dom.find('<', start) - start);
}

// Where the card with `index` starts in the DOM.
std::size_t cardAt(const std::string& dom, std::size_t index) {
  return dom.find("<article class=\"card\" data-index=\"" + std::to_string(index) + "\"");
}

// Every picture format the browser decodes drawn, with the colour key; a
// WAV file's facts; JSON laid out and text as text beside their bytes.
TEST_F(HtmlInBrowser, PackOfEveryFormatIsDrawnPlayedAndShown) {
  const fs::path fixtures = fs::path(CHUNKC_TESTS_DIR) / "e2e" / "fixtures";
  constexpr std::uint32_t kKeyAndOpacity = 0x28;
  const std::vector<std::uint32_t> keyed = {0xff00ff, 0x00ff00, 0x0000ff, 0xff00ff};
  write(
      "pack.chk",
      "CHNK" +
          test::pictureRecord("png", "art\\a.png", {kKeyAndOpacity, 0, 1, 0xff00ff, 0},
                              test::pngFile(2, keyed)) +
          test::pictureRecord("jpeg", "art\\b.jpg", {}, test::readFile(fixtures / "red8x8.jpg")) +
          test::pictureRecord("gif", "art\\c.gif", {}, test::readFile(fixtures / "white1x1.gif")) +
          test::pictureRecord("webp", "art\\d.webp", {0x08, 0, 0.5F, 0, 0},
                              test::readFile(fixtures / "red8x8.webp")) +
          test::pictureRecord("bmp", "art\\e.bmp", {0x20, 0, 1, 0x123456, 0},
                              test::bmpFile(2, keyed)) +
          test::pictureRecord("tga", "art\\f.tga", {}, std::string(18, '\0')) +
          test::waveRecord("wav", "sfx\\jump.wav", {0.5, 0, 0}, test::wavFile(4000)) +
          test::dataRecord("json", "data\\level.json", "{\"size\":[1,2],\"name\":\"<b>\"}") +
          test::dataRecord("text", "data\\notes.txt", "line one\nline two\n"));
  writePage("pack.chk", "pack.html", 0);
  const BrowserRun run = load("pack.html");
  EXPECT_EQ(run.console, std::vector<std::string>{});
  const auto cards = openTags(run.dom, "article");
  ASSERT_EQ(cards.size(), 9U);
  const char* previews[] = {"shown",         "shown", "shown", "shown", "shown",
                            "not-decodable", "shown", "text",  "text"};
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(attribute(cards[i], "data-preview"), previews[i]) << i;
  }
  // The PNG's two magenta pixels keyed out; the JPEG and the GIF opaque;
  // the WebP at half opacity; the BMP's key matches no pixel, and says so.
  const auto canvases = canvasesOf(run.dom);
  ASSERT_EQ(canvases.size(), 5U);
  EXPECT_EQ(attribute(canvases[0].sprite, "data-alpha-counts"), "0:2 255:2");
  EXPECT_EQ(attribute(canvases[1].sprite, "data-alpha-counts"), "255:64");
  EXPECT_EQ(attribute(canvases[2].sprite, "data-alpha-counts"), "255:1");
  EXPECT_EQ(attribute(canvases[3].sprite, "data-alpha-counts"), "128:64");
  EXPECT_EQ(attribute(canvases[4].sprite, "data-alpha-counts"), "255:4");
  EXPECT_EQ(attribute(cards[0], "data-marks"), "0");
  EXPECT_EQ(attribute(cards[4], "data-marks"), "1");
  EXPECT_NE(run.dom.find("<li>colour key: no pixel has the colour #123456, so none is "
                         "transparent</li>"),
            std::string::npos);
  EXPECT_EQ(textOfClass(run.dom, "note", cardAt(run.dom, 5)),
            "A TGA file: browsers cannot decode this format, so it is not drawn.");

  EXPECT_NE(run.dom.find("<dt>sound</dt><dd>0.500 s, 8000 Hz, mono, 8-bit PCM</dd>"),
            std::string::npos);
  EXPECT_EQ(attribute(openTags(run.dom, "audio").at(0), "data-volume"), "0.5");

  EXPECT_EQ(textOfClass(run.dom, "text-view json"),
            "{\n  \"size\": [\n    1,\n    2\n  ],\n  \"name\": \"&lt;b&gt;\"\n}");
  EXPECT_EQ(textOfClass(run.dom, "text-view"), "line one\nline two\n");
  EXPECT_EQ(textOfClass(run.dom, "hex", cardAt(run.dom, 8)).rfind("00000000  6c 69 6e 65", 0), 0U);
}

// The search box filters the cards by id, path or kind; the address can
// fill it. Of a long pack only the cards near the view are made.
TEST_F(HtmlInBrowser, FilterHidesTheCardsThatDoNotMatch) {
  std::string file = "CHNK";
  constexpr std::size_t kRecords = 300;
  for (std::size_t i = 0; i < kRecords; ++i) {
    const std::string n = std::to_string(i);
    file += i % 3 == 0 ? test::dataRecord("level" + n, "levels\\" + n + ".dat", n)
            : i % 3 == 1
                ? test::waveRecord("jump" + n, "sfx\\" + n + ".wav", {1, 0, 0}, test::wavFile(8))
                : test::pictureRecord("hero" + n, "art\\" + n + ".bmp", {}, test::bmpFile(1, {0}));
  }
  write("long.chk", file);
  writePage("long.chk", "long.html", 0);

  const BrowserRun all = load("long.html");
  EXPECT_EQ(all.console, std::vector<std::string>{});
  const auto cards = openTags(all.dom, "article");
  ASSERT_EQ(cards.size(), kRecords);
  std::size_t built = 0;
  for (const std::string& card : cards) {
    bool has = false;
    attribute(card, "data-built", &has);
    built += has ? 1 : 0;
  }
  EXPECT_GT(built, 0U);
  EXPECT_LT(built, kRecords / 2);
  EXPECT_NE(all.dom.find(">300 records</output>"), std::string::npos);

  const struct {
    std::string filter;
    std::size_t shown;
    std::string first;
  } cases[] = {
      {"hero1", 36, "hero11"},             // hero11, hero14, hero17, hero101 ... hero197
      {"SFX%5C29", 3, "jump292"},          // a path, any case: sfx\29x
      {"wave", kRecords / 3, "jump1"},     // a kind
      {"picture%20art%5C2", 39, "hero2"},  // every word: art\\2, art\\20 ... art\\299
      {"nothing-like-it", 0, ""},
  };
  for (const auto& c : cases) {
    const BrowserRun run = load("long.html", "#filter=" + c.filter);
    const auto filtered = openTags(run.dom, "article");
    ASSERT_EQ(filtered.size(), kRecords) << c.filter;
    std::vector<std::string> shown;
    for (const std::string& card : filtered) {
      bool hidden = false;
      attribute(card, "hidden", &hidden);
      if (!hidden) shown.push_back(test::attribute(card, "data-id"));
    }
    EXPECT_EQ(shown.size(), c.shown) << c.filter;
    if (!shown.empty()) {
      EXPECT_EQ(shown.front(), c.first) << c.filter;
    }
    EXPECT_NE(run.dom.find(">" + std::to_string(c.shown) + " of 300 records</output>"),
              std::string::npos)
        << c.filter;
  }
}

}  // namespace
