// chunkdump --html: makes each record's card from the page's JSON block of
// records when the card comes near the screen, so that a page of thousands
// of records opens at once; draws and plays the embedded payloads; filters
// the cards as the search box is typed in. Every setting comes decided from
// chunkdump; the script only applies it, and builds every element and text
// through the DOM (never markup), so nothing from the file is ever parsed
// as HTML.
//
// What it made is left in the page for tools and tests: each card is an
// article element of class "card" with data-index, data-kind, data-id, data-marks
// (how many marks) and data-preview ("pending" until drawn, then "shown" or
// "failed"; "text", "bytes", "not-decodable", "unknown", "not-embedded"),
// and data-built once made; a sprite's canvas carries data-alpha-counts
// ("0:156 255:100", read back from the canvas), an audio element
// data-volume (read back from the element). "#filter=WORDS" at the end of
// the page's address fills the search box.
"use strict";
(() => {
  const records = JSON.parse(document.getElementById("records").textContent);
  const payloads = document.getElementById("payloads").textContent;

  const element = (name, className, text) => {
    const e = document.createElement(name);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const note = (text) => element("p", "note", text);

  const bytesOf = ([start, length]) => {
    const binary = atob(payloads.slice(start, start + length));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  };

  const addMark = (card, text) => {
    let list = card.querySelector(".marks");
    if (!list) {
      list = element("ul", "marks");
      card.querySelector("h2").after(list);
    }
    list.append(element("li", "", text));
    card.dataset.marks = String(list.children.length);
  };

  // Sprites are small: show them a few times larger, pixels kept sharp.
  const displayScale = (width, height) =>
    Math.max(1, Math.min(8, Math.floor(160 / Math.max(width, height))));

  // The colour key and the opacity go into the pixels themselves. Returns
  // how many pixels the key made transparent.
  const keyAndFade = (image, key, opacity) => {
    const p = image.data;
    let keyed = 0;
    for (let i = 0; i < p.length; i += 4) {
      const isKey = key !== null && p[i] === key[0] && p[i + 1] === key[1] && p[i + 2] === key[2];
      if (isKey) keyed++;
      p[i + 3] = isKey ? 0 : Math.round(p[i + 3] * opacity);
    }
    return keyed;
  };

  const alphaCounts = (context, width, height) => {
    const counts = new Map();
    const p = context.getImageData(0, 0, width, height).data;
    for (let i = 3; i < p.length; i += 4) counts.set(p[i], (counts.get(p[i]) || 0) + 1);
    return [...counts].sort((a, b) => a[0] - b[0]).map(([alpha, n]) => alpha + ":" + n).join(" ");
  };

  const figure = (boxClass, canvas, caption) => {
    const box = element("div", boxClass);
    box.append(canvas);
    const frame = element("figure");
    frame.append(box, element("figcaption", "", caption));
    return frame;
  };

  const hex = (colour) => "#" + colour.map((c) => c.toString(16).padStart(2, "0")).join("");

  async function showPicture(card, preview, record) {
    const settings = record.draw;
    const blob = new Blob([bytesOf(record.payload)], { type: settings.type });
    const bitmap = await createImageBitmap(blob, { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    const { width, height } = bitmap;
    const sprite = element("canvas");
    sprite.width = width;
    sprite.height = height;
    const context = sprite.getContext("2d", { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    const image = context.getImageData(0, 0, width, height);
    const keyed = keyAndFade(image, settings.colorKey, settings.opacity);
    context.putImageData(image, 0, 0);
    sprite.dataset.alphaCounts = alphaCounts(context, width, height);
    if (settings.colorKey !== null && keyed === 0) {
      addMark(card, "colour key: no pixel has the colour " + hex(settings.colorKey) + ", so none is transparent");
    }

    const blended = element("canvas");
    blended.width = width;
    blended.height = height;
    blended.getContext("2d").drawImage(sprite, 0, 0);
    blended.style.mixBlendMode = settings.blend;
    const scale = displayScale(width, height);
    for (const canvas of [sprite, blended]) canvas.style.width = width * scale + "px";
    preview.replaceChildren(
      figure("checker", sprite, width + " \u00d7 " + height + " pixels, key and opacity applied"),
      figure("scene", blended, "over a scene: " + settings.blend));
  }

  // Web Audio pans the sound by its balance; it may only start once the
  // user plays something, and one context serves the page.
  let audioContext = null;
  const pan = (audio, value) => {
    audioContext ??= new AudioContext();
    const panner = new StereoPannerNode(audioContext, { pan: value });
    audioContext.createMediaElementSource(audio).connect(panner).connect(audioContext.destination);
    audio.dataset.pan = String(panner.pan.value);
    audioContext.resume();
  };

  function showSound(card, preview, record) {
    const settings = record.play;
    const audio = element("audio");
    if (audio.canPlayType(settings.type) === "") {
      card.dataset.preview = "failed";
      preview.replaceChildren(note("This browser cannot play " + record.format + " sounds."));
      return false;
    }
    audio.controls = true;
    audio.preload = "metadata";
    audio.loop = settings.loop;
    audio.volume = settings.volume;
    audio.dataset.volume = String(audio.volume);
    audio.addEventListener("error", () => {
      card.dataset.preview = "failed";
      preview.append(note("The browser cannot play this " + record.format + " file."));
    });
    if (settings.pan !== 0) audio.addEventListener("play", () => pan(audio, settings.pan), { once: true });
    audio.src = URL.createObjectURL(new Blob([bytesOf(record.payload)], { type: settings.type }));
    preview.replaceChildren(audio);
    return true;
  }

  async function showMedia(card, preview, record) {
    try {
      if (record.kind === "picture") await showPicture(card, preview, record);
      else if (!showSound(card, preview, record)) return;
      card.dataset.preview = "shown";
    } catch (error) {
      card.dataset.preview = "failed";
      preview.replaceChildren(note("The browser cannot show this " + record.format + " file: " + error.message));
    }
  }

  const hexView = (record) => {
    const box = element("div", "hex-box");
    box.append(element("pre", "hex", record.hex));
    if (record.hexNote) box.append(note(record.hexNote));
    return box;
  };

  function showText(preview, record) {
    const text = element("div", "text-box");
    text.append(element("pre", record.json ? "text-view json" : "text-view", record.text));
    if (record.textNote) text.append(note(record.textNote));
    preview.replaceChildren(text, hexView(record));
  }

  function fillPreview(card, preview, record) {
    switch (record.preview) {
      case "pending":
        preview.append(note(record.kind === "picture" ? "Being drawn." : "Being loaded."));
        showMedia(card, preview, record);
        break;
      case "text": showText(preview, record); break;
      default:
        if (record.note) preview.append(note(record.note));
        if (record.hex) preview.append(hexView(record));
    }
  }

  function fields(record) {
    const list = element("dl", "fields");
    for (const [name, words, style] of record.fields) {
      const value = element("dd");
      if (style === "text" && words === "") value.append(element("span", "none", "(none)"));
      else value.append(style === "text" ? element("span", "text", words) : words);
      list.append(element("dt", "", name), value);
    }
    return list;
  }

  function build(card, record) {
    card.dataset.built = "";
    const title = element("h2");
    title.append(element("span", "index", "#" + record.index), " ", element("span", "kind", record.kind));
    if (record.format) title.append(" ", element("span", "format", record.format));
    title.append(" ", record.id === "" ? element("span", "none", "(no id)") : element("span", "text", record.id));
    const preview = element("div", "preview");
    card.append(title, fields(record), preview);
    for (const mark of record.marks) addMark(card, mark);
    fillPreview(card, preview, record);
  }

  // One empty card per record now; each is made when it comes within a
  // screen's height of the view.
  const cards = records.map((record) => {
    const card = element("article", "card");
    card.dataset.index = String(record.index);
    card.dataset.kind = record.kind;
    card.dataset.id = record.id;
    card.dataset.marks = String(record.marks.length);
    card.dataset.preview = record.preview;
    return card;
  });
  const observer = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      observer.unobserve(entry.target);
      build(entry.target, records[Number(entry.target.dataset.index)]);
    }
  }, { rootMargin: "100% 0px" });
  const main = document.getElementById("cards");
  main.append(...cards);
  // The first screen's cards at once, in file order until one lies past
  // it; the observer takes the rest.
  let first = 0;
  for (; first < cards.length && cards[first].getBoundingClientRect().top < 2 * innerHeight; first++) {
    build(cards[first], records[first]);
  }
  for (const card of cards.slice(first)) observer.observe(card);

  // The filter: every word typed is in the id, the path, the kind, the
  // format or a mark of the record.
  const search = document.getElementById("filter");
  const markedOnly = document.getElementById("marked-only");
  const shown = document.getElementById("shown");
  const haystacks = records.map((r) =>
    [r.id, r.path, r.kind, r.format || "", ...r.marks.map((m) => m.slice(0, m.indexOf(":")))].join("\n").toLowerCase());
  const applyFilter = () => {
    const words = search.value.toLowerCase().split(/\s+/).filter((w) => w !== "");
    let count = 0;
    cards.forEach((card, i) => {
      const match = words.every((w) => haystacks[i].includes(w)) && (!markedOnly.checked || records[i].marks.length > 0);
      card.hidden = !match;
      if (match) count++;
    });
    shown.textContent = count === records.length
      ? records.length + (records.length === 1 ? " record" : " records")
      : count + " of " + records.length + " records";
  };
  search.addEventListener("input", applyFilter);
  markedOnly.addEventListener("change", applyFilter);
  for (const button of document.querySelectorAll("button[data-filter]")) {
    button.addEventListener("click", () => {
      search.value = button.dataset.filter;
      applyFilter();
      search.focus();
    });
  }
  const fromAddress = () => {
    const match = /^#filter=(.*)$/.exec(location.hash);
    if (!match) return;
    try {
      search.value = decodeURIComponent(match[1]);
    } catch {
      search.value = match[1];  // not percent-encoded after all
    }
    applyFilter();
  };
  addEventListener("hashchange", fromAddress);
  fromAddress();
})();
