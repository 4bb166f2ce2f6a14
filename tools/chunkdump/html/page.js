// chunkdump --html: draws and plays the embedded payloads, each when its
// card comes near the screen, so that a page of thousands of records opens
// at once. Every setting comes decided from chunkdump with the payload, in
// the page's JSON block of payloads by record index; the script only
// applies it, and builds every element and text through the DOM (never
// markup), so nothing from the file is ever parsed as HTML.
//
// What it drew is left in the page for tools and tests: a sprite's canvas
// carries data-alpha-counts ("0:156 255:100", read back from the canvas),
// an audio element data-volume (read back from the element), and the card
// data-preview "shown" or "failed".
"use strict";
(() => {
  const bytesOf = (base64) => {
    const binary = atob(base64);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  };

  const note = (text) => {
    const p = document.createElement("p");
    p.className = "note";
    p.textContent = text;
    return p;
  };

  // Sprites are small: show them a few times larger, pixels kept sharp.
  const displayScale = (width, height) =>
    Math.max(1, Math.min(8, Math.floor(160 / Math.max(width, height))));

  // The colour key and the opacity go into the pixels themselves.
  const keyAndFade = (image, key, opacity) => {
    const p = image.data;
    for (let i = 0; i < p.length; i += 4) {
      const keyed = key !== null && p[i] === key[0] && p[i + 1] === key[1] && p[i + 2] === key[2];
      p[i + 3] = keyed ? 0 : Math.round(p[i + 3] * opacity);
    }
  };

  const alphaCounts = (context, width, height) => {
    const counts = new Map();
    const p = context.getImageData(0, 0, width, height).data;
    for (let i = 3; i < p.length; i += 4) counts.set(p[i], (counts.get(p[i]) || 0) + 1);
    return [...counts].sort((a, b) => a[0] - b[0]).map(([alpha, n]) => alpha + ":" + n).join(" ");
  };

  const figure = (boxClass, canvas, caption) => {
    const box = document.createElement("div");
    box.className = boxClass;
    box.append(canvas);
    const text = document.createElement("figcaption");
    text.textContent = caption;
    const frame = document.createElement("figure");
    frame.append(box, text);
    return frame;
  };

  async function showPicture(preview, settings) {
    const blob = new Blob([bytesOf(settings.payload)], { type: "image/bmp" });
    const bitmap = await createImageBitmap(blob, { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    const { width, height } = bitmap;
    const sprite = document.createElement("canvas");
    sprite.width = width;
    sprite.height = height;
    const context = sprite.getContext("2d", { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    const image = context.getImageData(0, 0, width, height);
    keyAndFade(image, settings.colorKey, settings.opacity);
    context.putImageData(image, 0, 0);
    sprite.dataset.alphaCounts = alphaCounts(context, width, height);

    const blended = document.createElement("canvas");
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

  function showSound(card, preview, settings) {
    const audio = document.createElement("audio");
    audio.controls = true;
    audio.preload = "metadata";
    audio.loop = settings.loop;
    audio.volume = settings.volume;
    audio.dataset.volume = String(audio.volume);
    audio.addEventListener("error", () => {
      card.dataset.preview = "failed";
      preview.append(note("The browser cannot play this WAV file."));
    });
    if (settings.pan !== 0) audio.addEventListener("play", () => pan(audio, settings.pan), { once: true });
    audio.src = URL.createObjectURL(new Blob([bytesOf(settings.payload)], { type: "audio/wav" }));
    preview.replaceChildren(audio);
  }

  const payloads = JSON.parse(document.getElementById("payloads").textContent);

  async function show(card) {
    const preview = card.querySelector(".preview");
    try {
      const settings = payloads[card.dataset.index];
      if (card.dataset.kind === "picture") await showPicture(preview, settings);
      else showSound(card, preview, settings);
      card.dataset.preview = "shown";
    } catch (error) {
      card.dataset.preview = "failed";
      preview.replaceChildren(note("The browser cannot show this payload: " + error.message));
    }
  }

  // Cards within a screen's height of the view are shown at once; the
  // others when scrolling brings them that near.
  const observer = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      observer.unobserve(entry.target);
      show(entry.target);
    }
  }, { rootMargin: "100% 0px" });
  const nearView = (card) => {
    const box = card.getBoundingClientRect();
    return box.top < 2 * innerHeight && box.bottom > -innerHeight;
  };
  for (const card of document.querySelectorAll('.card[data-preview="pending"]')) {
    if (nearView(card)) show(card);
    else observer.observe(card);
  }
})();
