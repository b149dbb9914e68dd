// The browser's side of the engine: the canvas painter, web fonts, pictures the browser decodes,
// Web Audio, the splash video element, pointer input, local storage, fetch and WebSocket. The C++
// side (engine/web/*.cpp) calls these; they call back through the functions it exports.
var DuelvaneWeb = {
  $DV__postset: 'DV.init();',
  $DV: {
    canvas: null,
    ctx: null,
    dpr: 1,
    fonts: {regular: 'DuelvaneSans', bold: 'DuelvaneSansBold'},
    fontsReady: false,
    // Filled in init: the library's own objects are written out as plain data.
    pictures: null,       // picture id -> {bitmap, state, tinted: Map}
    assetPictures: null,  // asset path -> shared entry (many pictures name one file)
    measures: null,
    audio: null,
    clips: null,
    videos: null,
    fetches: null,
    sockets: null,
    init: function() {
      DV.pictures = new Map();
      DV.assetPictures = new Map();
      DV.measures = new Map();
      DV.clips = [];
      DV.videos = [];
      DV.fetches = new Map();
      DV.sockets = new Map();
      DV.canvas = document.getElementById('canvas');
      if (!DV.canvas) return;
      DV.ctx = DV.canvas.getContext('2d', {alpha: false});
      var faces = [
        new FontFace(DV.fonts.regular, 'url(assets/fonts/DejaVuSans.ttf)'),
        new FontFace(DV.fonts.bold, 'url(assets/fonts/DejaVuSans-Bold.ttf)')
      ];
      DV.fontLoads = Promise.all(faces.map(function(f) {
        return f.load().then(function(loaded) { document.fonts.add(loaded); });
      })).then(function() { DV.fontsReady = true; DV.measures.clear(); },
               function(e) { console.error('fonts: ' + e); DV.fontsReady = true; });
      // Sounds start only after a gesture: the first touch or click resumes the context.
      var unlock = function() {
        if (DV.audio && DV.audio.state === 'suspended') DV.audio.resume();
      };
      window.addEventListener('pointerdown', unlock, true);
      window.addEventListener('touchstart', unlock, true);
    },
    str: function(p) { return p ? UTF8ToString(p) : ''; },
    // A string handed to C++ in memory it frees.
    cstr: function(s) {
      var n = lengthBytesUTF8(s) + 1;
      var p = _malloc(n);
      stringToUTF8(s, p, n);
      return p;
    },
    css: function(c) {
      return 'rgba(' + ((c >>> 24) & 255) + ',' + ((c >>> 16) & 255) + ',' + ((c >>> 8) & 255) +
             ',' + ((c & 255) / 255) + ')';
    },
    font: function(bold, px) {
      return px + 'px ' + (bold ? DV.fonts.bold : DV.fonts.regular);
    },
    roundRect: function(ctx, x, y, w, h, r) {
      r = Math.max(0, Math.min(r, w / 2, h / 2));
      ctx.beginPath();
      if (r <= 0.01) { ctx.rect(x, y, w, h); return; }
      ctx.moveTo(x + r, y);
      ctx.arcTo(x + w, y, x + w, y + h, r);
      ctx.arcTo(x + w, y + h, x, y + h, r);
      ctx.arcTo(x, y + h, x, y, r);
      ctx.arcTo(x, y, x + w, y, r);
      ctx.closePath();
    },
    // The part of a rectangle a fill amount keeps: a clip path.
    fillClip: function(ctx, x, y, w, h, method, amount) {
      if (method === 0 || amount >= 1) return;
      ctx.beginPath();
      if (method === 1) ctx.rect(x, y, w * amount, h);
      else if (method === 2) ctx.rect(x, y + h * (1 - amount), w, h * amount);
      else {
        var cx = x + w / 2, cy = y + h / 2, r = Math.hypot(w, h);
        ctx.moveTo(cx, cy);
        ctx.arc(cx, cy, r, -Math.PI / 2, -Math.PI / 2 + amount * 2 * Math.PI);
        ctx.closePath();
      }
      ctx.clip();
    },
    entry: function(id) {
      var e = DV.pictures.get(id);
      if (!e) { e = {state: 0, bitmap: null, tinted: new Map()}; DV.pictures.set(id, e); }
      return e;
    },
    // A bitmap of a picture's bytes. Where the browser has an image decoder that takes the bytes
    // as they are, it is used: handing them over as a Blob first copies them out of the page and
    // back, which on a busy phone costs more than decoding them.
    bitmapOf: function(bytes) {
      var type = bytes[0] === 0x89 ? 'image/png' : bytes[0] === 0xFF ? 'image/jpeg' : '';
      if (typeof ImageDecoder !== 'function' || !type)
        return createImageBitmap(new Blob([bytes]));
      var d = new ImageDecoder({data: bytes, type: type});
      return d.decode().then(function(r) {
        return createImageBitmap(r.image).finally(function() { r.image.close(); d.close(); });
      }, function(err) { d.close(); throw err; });
    },
    decodeInto: function(e, bytesPromise) {
      e.state = 1;
      bytesPromise.then(DV.bitmapOf)
        .then(function(b) {
          // Released while decoding: the bitmap is nobody's.
          if (e.state === 4) { b.close(); return; }
          e.bitmap = b; e.state = 2; Module['dvPicturesReady']++;
        },
              function(err) { e.state = 3; console.error('picture: ' + err); });
    },
    tinted: function(e, color) {
      var t = e.tinted.get(color);
      if (t) return t;
      var b = e.bitmap, c = document.createElement('canvas');
      c.width = b.width; c.height = b.height;
      var x = c.getContext('2d');
      x.drawImage(b, 0, 0);
      x.globalCompositeOperation = 'multiply';
      x.fillStyle = DV.css((color | 255) >>> 0);
      x.fillRect(0, 0, c.width, c.height);
      x.globalCompositeOperation = 'destination-in';
      x.drawImage(b, 0, 0);
      if (e.tinted.size > 8) e.tinted.clear();
      e.tinted.set(color, c);
      return c;
    },
    pointer: function(kind, ev) {
      var r = DV.canvas.getBoundingClientRect();
      _dv_pointer(kind, ev.clientX - r.left, ev.clientY - r.top, 0);
    },
    // One frame soon after transfers end (several ending together share it); a hidden page
    // waits for its animation frames as before.
    wake: function() {
      if (DV.wakeQueued || document.hidden) return;
      DV.wakeQueued = true;
      setTimeout(function() { DV.wakeQueued = false; _dv_wake(); }, 0);
    },
    wsEvent: function(id, kind, data, text) {
      var p = 0, n = 0;
      if (data) {
        n = data.length;
        p = _malloc(Math.max(1, n));
        HEAPU8.set(data, p);
      }
      _dv_ws_event(id, kind, p, n, text ? 1 : 0);
      if (p) _free(p);
    }
  },

  // ---- the page ----
  dv_page_href: function() { return DV.cstr(window.location.href); },
  dv_now_ms: function() { return performance.now(); },
  dv_fonts_ready: function() { return DV.fontsReady ? 1 : 0; },
  dv_install_input: function() {
    var c = DV.canvas;
    c.style.touchAction = 'none';
    var active = null;
    c.addEventListener('pointerdown', function(ev) {
      if (active !== null) return;
      active = ev.pointerId;
      try { c.setPointerCapture(ev.pointerId); } catch (e) {}
      DV.pointer(0, ev);
      ev.preventDefault();
    });
    c.addEventListener('pointermove', function(ev) {
      if (ev.pointerId === active) DV.pointer(1, ev);
    });
    var up = function(ev) {
      if (ev.pointerId !== active) return;
      active = null;
      DV.pointer(2, ev);
    };
    c.addEventListener('pointerup', up);
    c.addEventListener('pointercancel', up);
    c.addEventListener('wheel', function(ev) {
      var r = c.getBoundingClientRect();
      _dv_pointer(3, ev.clientX - r.left, ev.clientY - r.top, -ev.deltaY / 100);
      ev.preventDefault();
    }, {passive: false});
  },
  // Sizes the canvas's backing store to the page at the device's pixel ratio; gives the CSS size
  // and the ratio back through the pointers.
  dv_canvas_size: function(cssW, cssH, ratio) {
    var c = DV.canvas;
    var w = c.clientWidth || window.innerWidth, h = c.clientHeight || window.innerHeight;
    var d = window.devicePixelRatio || 1;
    var bw = Math.round(w * d), bh = Math.round(h * d);
    if (c.width !== bw || c.height !== bh) { c.width = bw; c.height = bh; }
    HEAPF32[cssW >> 2] = w;
    HEAPF32[cssH >> 2] = h;
    HEAPF32[ratio >> 2] = d;
  },
  dv_drive_answer: function(token, answer) {
    var cb = Module['dvAnswers'].get(token);
    Module['dvAnswers'].delete(token);
    if (cb) cb(UTF8ToString(answer));
  },
  dv_vibrate: function(ms) {
    if (navigator.vibrate) navigator.vibrate(ms);
  },
  dv_open_url: function(url) {
    // A new tab that cannot reach back into the game's page ("noopener" would also hide
    // whether the tab opened at all).
    var w = window.open(UTF8ToString(url), '_blank');
    if (!w) return 0;
    try { w.opener = null; } catch (e) {}
    return 1;
  },

  // ---- drawing, in device pixels ----
  dv_begin_frame: function(r, g, b) {
    var x = DV.ctx;
    x.setTransform(1, 0, 0, 1, 0, 0);
    x.globalAlpha = 1;
    x.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
    x.fillRect(0, 0, DV.canvas.width, DV.canvas.height);
  },
  dv_clip_push: function(x, y, w, h) {
    var c = DV.ctx;
    c.save();
    c.beginPath();
    c.rect(x, y, w, h);
    c.clip();
  },
  dv_clip_pop: function() { DV.ctx.restore(); },
  dv_rounded: function(x, y, w, h, r, top, bottom, method, amount) {
    var c = DV.ctx;
    c.save();
    DV.fillClip(c, x, y, w, h, method, amount);
    if (top === bottom) c.fillStyle = DV.css(top);
    else {
      var g = c.createLinearGradient(0, y, 0, y + h);
      g.addColorStop(0, DV.css(top));
      g.addColorStop(1, DV.css(bottom));
      c.fillStyle = g;
    }
    DV.roundRect(c, x, y, w, h, r);
    c.fill();
    c.restore();
  },
  dv_shadow: function(x, y, w, h, r, blur, color) {
    // The browser's own blur under a shape drawn far off the canvas, so that only its shadow
    // lands on the rectangle.
    var c = DV.ctx, off = 100000;
    c.save();
    c.shadowColor = DV.css(color);
    c.shadowBlur = blur;
    c.shadowOffsetX = off;
    c.fillStyle = '#000';
    DV.roundRect(c, x - off, y, w, h, r);
    c.fill();
    c.restore();
  },
  dv_picture_bytes: function(id, ptr, len) {
    var e = DV.entry(id);
    if (e.state) return;
    e.own = true;
    var bytes = HEAPU8.slice(ptr, ptr + len);
    DV.decodeInto(e, Promise.resolve(bytes));
  },
  dv_picture_asset: function(id, path) {
    var p = UTF8ToString(path);
    var shared = DV.assetPictures.get(p);
    if (!shared) {
      shared = {state: 0, bitmap: null, tinted: new Map()};
      DV.assetPictures.set(p, shared);
      DV.decodeInto(shared, fetch('assets/' + p).then(function(r) {
        if (!r.ok) throw new Error(p + ': HTTP ' + r.status);
        return r.arrayBuffer();
      }).then(function(a) { return new Uint8Array(a); }));
    }
    DV.pictures.set(id, shared);
  },
  // A picture of its own bytes closes its bitmap when released; the renderer hands the bytes
  // again if it draws the picture after that. Asset pictures share one bitmap and keep it.
  dv_picture_release: function(id) {
    var e = DV.pictures.get(id);
    if (!e) return;
    DV.pictures.delete(id);
    if (!e.own) return;
    e.state = 4;
    if (e.bitmap) { e.bitmap.close(); e.bitmap = null; }
  },
  // 0 not yet decoded, 1 ready, -1 failed; the size through the pointers once ready.
  dv_picture_state: function(id, w, h) {
    var e = DV.pictures.get(id);
    if (!e) return 0;
    if (e.state === 3) return -1;
    if (e.state !== 2) return 0;
    HEAP32[w >> 2] = e.bitmap.width;
    HEAP32[h >> 2] = e.bitmap.height;
    return 1;
  },
  dv_picture_draw: function(id, x, y, w, h, tint, method, amount) {
    var e = DV.pictures.get(id);
    if (!e || e.state !== 2) return;
    var c = DV.ctx, src = e.bitmap;
    var rgb = tint >>> 8;
    if (rgb !== 0xFFFFFF) src = DV.tinted(e, (tint & 0xFFFFFF00) >>> 0);
    c.save();
    c.globalAlpha = (tint & 255) / 255;
    DV.fillClip(c, x, y, w, h, method, amount);
    c.imageSmoothingQuality = 'high';
    c.drawImage(src, x, y, w, h);
    c.restore();
  },
  dv_measure: function(text, bold, px) {
    var s = UTF8ToString(text);
    var key = (bold ? 'b' : 'r') + px + '|' + s;
    var m = DV.measures.get(key);
    if (m === undefined) {
      DV.ctx.font = DV.font(bold, px);
      m = Math.round(DV.ctx.measureText(s).width);
      if (DV.measures.size > 20000) DV.measures.clear();
      DV.measures.set(key, m);
    }
    return m;
  },
  // One piece of a line: x at its left, y at the middle of its line.
  dv_text: function(text, bold, px, x, y, color) {
    var c = DV.ctx;
    c.font = DV.font(bold, px);
    c.textBaseline = 'middle';
    c.textAlign = 'left';
    c.fillStyle = DV.css(color);
    c.fillText(UTF8ToString(text), x, y);
  },

  // ---- sounds ----
  dv_audio_open: function(clip) {
    if (!DV.audio) {
      var A = window.AudioContext || window.webkitAudioContext;
      DV.audio = A ? new A() : null;
    }
    var ch = {buffer: null, source: null, gain: null, volume: 1, wantPlay: false, playing: false};
    var id = DV.clips.length;
    DV.clips.push(ch);
    if (DV.audio) {
      ch.gain = DV.audio.createGain();
      ch.gain.connect(DV.audio.destination);
      fetch('assets/' + UTF8ToString(clip)).then(function(r) { return r.arrayBuffer(); })
        .then(function(a) { return DV.audio.decodeAudioData(a); })
        .then(function(b) { ch.buffer = b; }, function(e) { console.error('sound: ' + e); });
    }
    return id;
  },
  dv_audio_close: function(id) {
    var ch = DV.clips[id];
    if (ch && ch.source) { try { ch.source.stop(); } catch (e) {} }
    DV.clips[id] = null;
  },
  dv_audio_play: function(id, volume) {
    var ch = DV.clips[id];
    if (!ch || !DV.audio) return;
    if (ch.source) { try { ch.source.stop(); } catch (e) {} }
    ch.gain.gain.value = volume;
    ch.playing = true;
    if (!ch.buffer) { ch.playing = false; return; }
    var s = DV.audio.createBufferSource();
    s.buffer = ch.buffer;
    s.connect(ch.gain);
    s.onended = function() { if (ch.source === s) { ch.playing = false; ch.source = null; } };
    ch.source = s;
    s.start();
  },
  dv_audio_stop: function(id) {
    var ch = DV.clips[id];
    if (ch && ch.source) { try { ch.source.stop(); } catch (e) {} ch.source = null; }
    if (ch) ch.playing = false;
  },
  dv_audio_playing: function(id) {
    var ch = DV.clips[id];
    return ch && ch.playing ? 1 : 0;
  },
  dv_audio_volume: function(id, volume) {
    var ch = DV.clips[id];
    if (ch && ch.gain) ch.gain.gain.value = volume;
  },

  // ---- the splash video ----
  dv_video_open: function(path) {
    var v = document.createElement('video');
    v.muted = true;
    v.playsInline = true;
    v.setAttribute('playsinline', '');
    v.preload = 'auto';
    var rec = {el: v, failed: false};
    v.onerror = function() { rec.failed = true; };
    v.src = 'assets/' + UTF8ToString(path);
    var p = v.play();
    if (p && p.catch) p.catch(function(e) { console.error('video: ' + e); rec.failed = true; });
    DV.videos.push(rec);
    return DV.videos.length - 1;
  },
  // 1 playing (or loading), 0 ended, -1 failed.
  dv_video_state: function(id, w, h) {
    var r = DV.videos[id];
    if (!r || r.failed) return -1;
    HEAP32[w >> 2] = r.el.videoWidth;
    HEAP32[h >> 2] = r.el.videoHeight;
    return r.el.ended ? 0 : 1;
  },
  dv_video_duration: function(id) {
    var r = DV.videos[id];
    return r && isFinite(r.el.duration) ? r.el.duration : 0;
  },
  dv_video_frame: function(id) {
    var r = DV.videos[id];
    return r ? Math.floor(r.el.currentTime * 1000) : 0;
  },
  dv_video_close: function(id) {
    var r = DV.videos[id];
    if (r) { r.el.pause(); r.el.removeAttribute('src'); r.el.load(); }
    DV.videos[id] = null;
  },
  dv_video_draw: function(id, x, y, w, h, alpha) {
    var r = DV.videos[id];
    if (!r || r.el.readyState < 2) return;
    var c = DV.ctx;
    c.save();
    c.globalAlpha = alpha;
    c.drawImage(r.el, x, y, w, h);
    c.restore();
  },

  // ---- the key-value store ----
  dv_store_get: function(key) {
    var v = null;
    try { v = window.localStorage.getItem(UTF8ToString(key)); } catch (e) {}
    return v === null ? 0 : DV.cstr(v);
  },
  dv_store_set: function(key, value) {
    try { window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value)); }
    catch (e) { console.error('store: ' + e); }
  },
  dv_store_delete: function(key) {
    try { window.localStorage.removeItem(UTF8ToString(key)); } catch (e) {}
  },
  dv_store_clear: function(prefix) {
    var p = UTF8ToString(prefix), gone = [];
    try {
      for (var i = 0; i < window.localStorage.length; i++) {
        var k = window.localStorage.key(i);
        if (k.indexOf(p) === 0) gone.push(k);
      }
      gone.forEach(function(k) { window.localStorage.removeItem(k); });
    } catch (e) {}
  },

  // ---- web requests ----
  // Ends through _dv_fetch_done(id, status, statusText, body, bodyLength, headers, kind, error):
  // kind 0 a reply, 1 no connection (or a time-out), 2 a body past max bytes.
  dv_fetch: function(id, method, url, body, headers, maxBytes, connectMs, idleMs) {
    var ctl = new AbortController();
    var rec = {ctl: ctl, timer: 0, why: null};
    DV.fetches.set(id, rec);
    var arm = function(ms, why) {
      clearTimeout(rec.timer);
      rec.timer = setTimeout(function() { rec.why = why; ctl.abort(); }, ms);
    };
    var finish = function(status, statusText, bytes, hdrs, kind, error) {
      clearTimeout(rec.timer);
      if (!DV.fetches.has(id)) return;
      DV.fetches.delete(id);
      var n = bytes ? bytes.length : 0;
      var p = _malloc(Math.max(1, n));
      if (n) HEAPU8.set(bytes, p);
      var st = DV.cstr(statusText), h = DV.cstr(hdrs), er = DV.cstr(error);
      _dv_fetch_done(id, status, st, p, n, h, kind, er);
      _free(p); _free(st); _free(h); _free(er);
      DV.wake();
    };
    var init = {method: UTF8ToString(method), signal: ctl.signal, cache: 'no-store',
                headers: JSON.parse(UTF8ToString(headers))};
    if (body) {
      init.body = UTF8ToString(body);
      init.headers['Content-Type'] = 'application/x-www-form-urlencoded';
    }
    arm(connectMs, 'Connection timed out');
    fetch(UTF8ToString(url), init).then(function(r) {
      var lines = '';
      r.headers.forEach(function(v, k) { lines += k + ': ' + v + '\n'; });
      var announced = Number(r.headers.get('content-length'));
      var encoded = r.headers.get('content-encoding');
      if (!encoded && announced > maxBytes) {
        ctl.abort();
        finish(r.status, r.statusText, null, lines, 2, '');
        return;
      }
      var reader = r.body ? r.body.getReader() : null;
      var chunks = [], total = 0;
      var pump = function() {
        arm(idleMs, 'Operation too slow');
        if (!reader) return finish(r.status, r.statusText, new Uint8Array(0), lines, 0, '');
        return reader.read().then(function(step) {
          if (step.done) {
            var all = new Uint8Array(total), at = 0;
            chunks.forEach(function(c) { all.set(c, at); at += c.length; });
            return finish(r.status, r.statusText, all, lines, 0, '');
          }
          total += step.value.length;
          if (total > maxBytes) {
            ctl.abort();
            return finish(r.status, r.statusText, null, lines, 2, '');
          }
          chunks.push(step.value);
          return pump();
        });
      };
      return pump();
    }).catch(function(e) {
      finish(0, '', null, '', 1, rec.why || ('Could not connect: ' + e));
    });
  },
  dv_fetch_cancel: function(id) {
    var rec = DV.fetches.get(id);
    if (!rec) return;
    DV.fetches.delete(id);
    clearTimeout(rec.timer);
    rec.ctl.abort();
  },

  // ---- WebSocket links ----
  // Reports through _dv_ws_event(id, kind, bytes, length, text): 0 opened, 1 a message, 2 closed
  // by the peer, 3 failed before opening, 4 lost after opening.
  dv_ws_open: function(id, url, maxBytes) {
    var ws;
    try { ws = new WebSocket(UTF8ToString(url)); }
    catch (e) { setTimeout(function() { DV.wsEvent(id, 3, null, false); }, 0); return; }
    ws.binaryType = 'arraybuffer';
    var rec = {ws: ws, opened: false, ended: false};
    DV.sockets.set(id, rec);
    var end = function(kind) {
      if (rec.ended) return;
      rec.ended = true;
      DV.sockets.delete(id);
      DV.wsEvent(id, kind, null, false);
    };
    ws.onopen = function() { rec.opened = true; DV.wsEvent(id, 0, null, false); };
    ws.onmessage = function(ev) {
      if (rec.ended) return;
      if (typeof ev.data === 'string') {
        var t = new TextEncoder().encode(ev.data);
        if (t.length > maxBytes) { ws.close(1009); return end(4); }
        DV.wsEvent(id, 1, t, true);
      } else {
        var b = new Uint8Array(ev.data);
        if (b.length > maxBytes) { ws.close(1009); return end(4); }
        DV.wsEvent(id, 1, b, false);
      }
    };
    ws.onerror = function() { end(rec.opened ? 4 : 3); };
    ws.onclose = function(ev) { end(!rec.opened ? 3 : ev.wasClean ? 2 : 4); };
  },
  dv_ws_send: function(id, ptr, len) {
    var rec = DV.sockets.get(id);
    if (!rec || rec.ended || rec.ws.readyState !== 1) return;
    rec.ws.send(HEAPU8.slice(ptr, ptr + len));
  },
  dv_ws_close: function(id, polite) {
    var rec = DV.sockets.get(id);
    if (!rec) return;
    rec.ended = true;
    DV.sockets.delete(id);
    try { rec.ws.close(polite ? 1000 : 4000); } catch (e) {}
  },
};

autoAddDeps(DuelvaneWeb, '$DV');
mergeInto(LibraryManager.library, DuelvaneWeb);
