#include "page_assets.h"

// Cards in a grid; each lays itself out only when near the screen
// (content-visibility), so that a page of thousands of records scrolls.
// Not the sound cards: Chromium lays out an audio player's controls in
// such a card without its buttons.
// Sprites are drawn on a checkerboard, where transparency shows, and over a
// scene that runs from light to dark, where every blend mode shows.
std::string_view pageStyle() {
  return R"css(
:root { color-scheme: light; --ink: #1b1f24; --muted: #5b6470; --line: #d5d9de; }
* { box-sizing: border-box; }
body { margin: 0; padding: 1.5rem; font: 15px/1.45 system-ui, sans-serif; color: var(--ink); background: #f3f4f6; }
h1 { margin: 0 0 .6rem; font-size: 1.4rem; overflow-wrap: anywhere; }
h2 { margin: 0 0 .6rem; font-size: 1.05rem; overflow-wrap: anywhere; }
.top { display: grid; grid-template-columns: repeat(auto-fit, minmax(20rem, 1fr)); gap: 1rem; margin-bottom: 1rem; }
.summary, .legend, .damage, .card { background: #fff; border: 1px solid var(--line); border-radius: 8px; padding: 1rem 1.2rem; margin: 0 0 1rem; }
.top > * { margin: 0; }
.summary[data-status="damaged"], .damage { border-color: #c0392b; border-width: 2px; }
.status-ok { color: #1e7d34; font-weight: 600; }
.status-damaged { color: #b02a1a; font-weight: 600; }
.legend { color: var(--muted); font-size: .9rem; }
.legend h2 { color: var(--ink); font-size: .95rem; margin: 0; }
.legend ul { margin: .3rem 0 0; padding-left: 1.2rem; }
.cards { display: grid; grid-template-columns: repeat(auto-fill, minmax(30rem, 1fr)); gap: 1rem; align-items: start; margin-bottom: 1rem; }
.card { margin: 0; content-visibility: auto; contain-intrinsic-size: auto 22rem; }
.card[data-kind="wave"] { content-visibility: visible; }
.index { color: var(--muted); }
.kind { display: inline-block; padding: 0 .45rem; border-radius: 4px; font-size: .75rem; text-transform: uppercase; letter-spacing: .05em; vertical-align: middle; background: #e5e7eb; }
.card[data-kind="picture"] .kind { background: #dbeafe; }
.card[data-kind="wave"] .kind { background: #dcfce7; }
.card[data-kind="data"] .kind { background: #fef3c7; }
.text { unicode-bidi: isolate; font-family: ui-monospace, monospace; }
.none { color: var(--muted); font-style: italic; }
.fields { display: grid; grid-template-columns: max-content 1fr; gap: .15rem .8rem; margin: 0 0 .8rem; }
.fields dt { color: var(--muted); }
.fields dd { margin: 0; overflow-wrap: anywhere; }
.preview { display: flex; flex-wrap: wrap; gap: 1rem; align-items: flex-start; }
.preview figure { margin: 0; }
.preview figcaption { color: var(--muted); font-size: .8rem; margin-top: .3rem; }
.checker, .scene { display: flex; align-items: center; justify-content: center; padding: 12px; min-width: 96px; min-height: 96px; border-radius: 4px; isolation: isolate; }
.checker { background: repeating-conic-gradient(#c8ccd2 0 25%, #fff 0 50%) 0 0 / 16px 16px; }
.scene { background: linear-gradient(90deg, #f4e9d0 0%, #7e2553 55%, #1d2b53 100%); }
canvas { display: block; image-rendering: pixelated; max-width: 100%; height: auto; }
.note { color: var(--muted); margin: 0; }
.hex { margin: 0; padding: .5rem .6rem; background: #f6f8fa; border-radius: 4px; font: 11px/1.45 ui-monospace, monospace; overflow-x: auto; }
audio { display: block; width: 100%; min-width: 18rem; }
)css";
}
