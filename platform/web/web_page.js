// The page side of the web backend: the canvas, the keys, the title and localStorage.
// Key events never call into the program (it may be paused in a sleep); they only mark
// keys, and the program reads the marks once per frame.
mergeInto(LibraryManager.library, {
  $kdPage: {
    down: null,    // 256 flags by virtual-key code: held now
    tapped: null,  // went down since the last read
    touched: null, // held by a finger on the canvas: its upper half is Up, its lower half Down
    image: null,
    blank: false,
    // The mouse or a finger over the canvas, in the frame's pixels: for the menu.
    pointer: {over: 0, x: 0, y: 0, clicks: 0, wheel: 0},
    place: function(clientX, clientY) {
      var canvas = kdPage.canvas();
      var box = canvas.getBoundingClientRect();
      var p = kdPage.pointer;
      p.x = Math.floor((clientX - box.left) * canvas.width / box.width);
      p.y = Math.floor((clientY - box.top) * canvas.height / box.height);
      p.over = p.x >= 0 && p.y >= 0 && p.x < canvas.width && p.y < canvas.height ? 1 : 0;
    },  // the browser cleared the canvas (a lost and restored context)

    // The key table (platform/common/key_table.cpp), handed over by kd_web_add_key before
    // the page opens: by the physical key (event.code), whatever the layout, the Windows
    // virtual-key code with NumLock on and off.
    keys: {},
    pressedAs: {},  // by event.code: the code its keydown gave, for its keyup

    // The key's virtual-key code, 0 for a key the game does not know.
    keyCode: function(e) {
      var key = kdPage.keys[e.code];
      if (!key) return 0;
      return e.getModifierState && !e.getModifierState('NumLock') ? key.numLockOff : key.numLockOn;
    },

    canvas: function() {
      return Module['canvas'] || document.getElementById('canvas');
    },

    // Every finger on the canvas holds Up or Down by the half it is on; a touch that starts
    // and ends between two reads still reads as down once, as a tapped key does.
    touch: function(e) {
      e.preventDefault();  // no scrolling, zooming or mouse events over the game
      var box = kdPage.canvas().getBoundingClientRect();
      var half = function(t) { return t.clientY < box.top + box.height / 2 ? 0x26 : 0x28; };  // Up, Down
      kdPage.touched.fill(0);
      for (var i = 0; i < e.touches.length; ++i) kdPage.touched[half(e.touches[i])] = 1;
      if (e.type !== 'touchstart') return;
      for (var j = 0; j < e.changedTouches.length; ++j) {
        kdPage.tapped[half(e.changedTouches[j])] = 1;
        kdPage.place(e.changedTouches[j].clientX, e.changedTouches[j].clientY);
        kdPage.pointer.clicks += kdPage.pointer.over;
      }
      kdPage.wake();
    },

    audio: null,  // the AudioContext, once open
    node: null,

    // The browser lets a page sound only after a gesture: the first key or tap is one.
    wake: function() {
      if (kdPage.audio && kdPage.audio.state === 'suspended') kdPage.audio.resume();
    }
  },

  // An AudioContext at the game's rate with a script node that pulls the program's mixer;
  // false when the browser gives none. It stays suspended until the first key or tap.
  kd_web_audio_open__deps: ['$kdPage'],
  kd_web_audio_open: function(rate, frames) {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    try {
      kdPage.audio = new Context({sampleRate: rate});
      kdPage.node = kdPage.audio.createScriptProcessor(frames, 0, 2);
    } catch (e) {
      kdPage.audio = null;
      return 0;
    }
    Module['audioContext'] = kdPage.audio;
    Module['audioPeak'] = 0;  // the loudest sample so far, for whoever watches the page
    kdPage.node.onaudioprocess = function(e) {
      var left = e.outputBuffer.getChannelData(0);
      var right = e.outputBuffer.getChannelData(1);
      var count = left.length;
      var at = Module['_kd_web_audio_pull'](count) >> 1;
      var peak = Module['audioPeak'];
      for (var i = 0; i < count; ++i) {
        var l = HEAP16[at + 2 * i];
        var r = HEAP16[at + 2 * i + 1];
        left[i] = l / 32768;
        right[i] = r / 32768;
        if (l > peak) peak = l;
        if (-l > peak) peak = -l;
      }
      Module['audioPeak'] = peak;
    };
    kdPage.node.connect(kdPage.audio.destination);
    // Silent until the first key, in every browser: some would let a page start on its own.
    if (kdPage.audio.state !== 'suspended') kdPage.audio.suspend();
    return 1;
  },

  // Going on is the first key's to do (a page may not start its own sound).
  kd_web_audio_pause__deps: ['$kdPage'],
  kd_web_audio_pause: function(paused) {
    if (kdPage.audio && paused) kdPage.audio.suspend();
  },

  kd_web_audio_close__deps: ['$kdPage'],
  kd_web_audio_close: function() {
    if (!kdPage.audio) return;
    kdPage.node.disconnect();
    kdPage.audio.close();
    kdPage.audio = null;
  },

  kd_web_add_key__deps: ['$kdPage'],
  // taken: the browser's default for the key (scrolling, help) would fight the game.
  kd_web_add_key: function(code, numLockOn, numLockOff, taken) {
    kdPage.keys[UTF8ToString(code)] = {numLockOn: numLockOn, numLockOff: numLockOff, taken: taken !== 0};
  },

  // False when the page has no canvas to draw on.
  kd_web_open__deps: ['$kdPage'],
  kd_web_open: function(width, height, title, iconPixels, iconSize) {
    kdPage.down = new Uint8Array(256);
    kdPage.tapped = new Uint8Array(256);
    kdPage.touched = new Uint8Array(256);
    var canvas = kdPage.canvas();
    if (!canvas || !canvas.getContext || !canvas.getContext('2d')) return 0;
    canvas.width = width;
    canvas.height = height;
    document.title = UTF8ToString(title);
    kdPage.image = canvas.getContext('2d').createImageData(width, height);
    canvas.addEventListener('contextrestored', function() { kdPage.blank = true; });
    if (iconPixels && iconSize > 0) {
      // 0xAARRGGBB words to the page's icon, as a data address: nothing is fetched.
      var icon = document.createElement('canvas');
      icon.width = icon.height = iconSize;
      var ctx = icon.getContext('2d');
      var data = ctx.createImageData(iconSize, iconSize);
      for (var i = 0; i < iconSize * iconSize; ++i) {
        var p = HEAPU32[(iconPixels >> 2) + i];
        data.data[4 * i] = (p >>> 16) & 255;
        data.data[4 * i + 1] = (p >>> 8) & 255;
        data.data[4 * i + 2] = p & 255;
        data.data[4 * i + 3] = (p >>> 24) & 255;
      }
      ctx.putImageData(data, 0, 0);
      var link = document.createElement('link');
      link.rel = 'icon';
      link.href = icon.toDataURL('image/png');
      document.head.appendChild(link);
    }
    window.addEventListener('keydown', function(e) {
      kdPage.wake();
      var key = kdPage.keyCode(e);
      if (key === 0) return;
      kdPage.pressedAs[e.code] = key;
      if (kdPage.keys[e.code].taken) e.preventDefault();
      kdPage.down[key] = 1;
      kdPage.tapped[key] = 1;
    });
    window.addEventListener('keyup', function(e) {
      // NumLock may have changed while the key was held: the key that went down comes up.
      var key = kdPage.pressedAs[e.code] || kdPage.keyCode(e);
      if (key === 0) return;
      delete kdPage.pressedAs[e.code];
      if (kdPage.keys[e.code].taken) e.preventDefault();
      // Still down while another key of the same code is held (both Shifts, an arrow and
      // the keypad's).
      var held = false;
      for (var code in kdPage.pressedAs) held = held || kdPage.pressedAs[code] === key;
      kdPage.down[key] = held ? 1 : 0;
    });
    ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function(type) {
      canvas.addEventListener(type, kdPage.touch, {passive: false});
    });
    canvas.addEventListener('mousemove', function(e) { kdPage.place(e.clientX, e.clientY); });
    canvas.addEventListener('mousedown', function(e) {
      kdPage.wake();
      kdPage.place(e.clientX, e.clientY);
      if (e.button === 0) kdPage.pointer.clicks += kdPage.pointer.over;
    });
    canvas.addEventListener('mouseleave', function() { kdPage.pointer.over = 0; });
    canvas.addEventListener('wheel', function(e) {
      e.preventDefault();
      kdPage.pointer.wheel += e.deltaY < 0 ? 1 : e.deltaY > 0 ? -1 : 0;
    }, {passive: false});
    // A key released while the page was not looking never sends its keyup.
    window.addEventListener('blur', function() {
      kdPage.down.fill(0);
      kdPage.touched.fill(0);
      kdPage.pressedAs = {};
    });
    return 1;
  },

  // True once after the browser has cleared the canvas.
  kd_web_canvas_blank__deps: ['$kdPage'],
  kd_web_canvas_blank: function() {
    var blank = kdPage.blank;
    kdPage.blank = false;
    return blank ? 1 : 0;
  },

  kd_web_show__deps: ['$kdPage'],
  kd_web_show: function(rgba, width, height) {
    var image = kdPage.image;
    if (!image || image.width !== width || image.height !== height) {
      image = kdPage.image = kdPage.canvas().getContext('2d').createImageData(width, height);
    }
    image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    kdPage.canvas().getContext('2d').putImageData(image, 0, 0);
    // For whoever watches the page: how far it has come, and how soon it first drew.
    if (!Module['framesShown']) Module['firstFrameMs'] = performance.now();
    Module['framesShown'] = (Module['framesShown'] || 0) + 1;
  },

  // A key that went down and up between two reads reads as down once.
  kd_web_read_keys__deps: ['$kdPage'],
  kd_web_read_keys: function(keys) {
    for (var i = 0; i < 256; ++i) {
      HEAPU8[keys + i] = (kdPage.down[i] | kdPage.tapped[i] | kdPage.touched[i]) ? 0x80 : 0;
    }
    kdPage.tapped.fill(0);
  },

  // Over the frame or not, where, and the clicks and wheel steps since the last read.
  kd_web_read_pointer__deps: ['$kdPage'],
  kd_web_read_pointer: function(out) {
    var p = kdPage.pointer;
    HEAP32[(out >> 2)] = p.over;
    HEAP32[(out >> 2) + 1] = p.x;
    HEAP32[(out >> 2) + 2] = p.y;
    HEAP32[(out >> 2) + 3] = p.clicks;
    HEAP32[(out >> 2) + 4] = p.wheel;
    p.clicks = 0;
    p.wheel = 0;
  },

  kd_web_set_title: function(title) {
    document.title = UTF8ToString(title);
  },

  // localStorage: the length of the value under the name, copied into the buffer as far
  // as it goes; -1 when there is none, -2 when the page may not read its storage.
  kd_web_storage_get: function(name, buffer, capacity) {
    var text = null;
    try {
      text = window.localStorage.getItem(UTF8ToString(name));
    } catch (e) {
      return -2;
    }
    if (text === null) return -1;
    stringToUTF8(text, buffer, capacity);
    return lengthBytesUTF8(text);
  },

  // False when the page may not store (private mode, storage full).
  kd_web_storage_set: function(name, value) {
    try {
      window.localStorage.setItem(UTF8ToString(name), UTF8ToString(value));
      return 1;
    } catch (e) {
      return 0;
    }
  },

  kd_web_storage_remove: function(name) {
    try {
      window.localStorage.removeItem(UTF8ToString(name));
      return 1;
    } catch (e) {
      return 0;
    }
  },

  // The entries whose names start with prefix, the prefix cut off, one a line.
  kd_web_storage_names: function(prefix, buffer, capacity) {
    var start = UTF8ToString(prefix);
    var names = [];
    try {
      for (var i = 0; i < window.localStorage.length; i++) {
        var key = window.localStorage.key(i);
        if (key !== null && key.indexOf(start) === 0) names.push(key.substring(start.length));
      }
    } catch (e) {
      return -1;
    }
    var text = names.join("\n");
    stringToUTF8(text, buffer, capacity);
    return lengthBytesUTF8(text);
  },

  kd_web_local_time: function(buffer, capacity) {
    var d = new Date();
    var two = function(n) { return (n < 10 ? "0" : "") + n; };
    var text = d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + "-" + two(d.getHours()) +
               two(d.getMinutes()) + two(d.getSeconds());
    stringToUTF8(text, buffer, capacity);
    return lengthBytesUTF8(text);
  },

  // Moves the value under the name to the name with ".bad" after it, whole. False when the
  // page may not store.
  kd_web_storage_set_aside: function(name) {
    try {
      var key = UTF8ToString(name);
      var text = window.localStorage.getItem(key);
      if (text !== null) window.localStorage.setItem(key + '.bad', text);
      window.localStorage.removeItem(key);
      return 1;
    } catch (e) {
      return 0;
    }
  },

  // The menu's board requests: the page has no threads and must not block, so each GET is the
  // page's own ask() (web/index.html: fetch(), read to 256 KB and 8 seconds at most, as the
  // other builds read a board's answer), which the program looks for once a frame.
  $kdHttp: {last: 0, answers: {}},
  kd_web_http_start__deps: ['$kdHttp'],
  kd_web_http_start: function(url) {
    var ticket = ++kdHttp.last, answers = kdHttp.answers;
    answers[ticket] = null;
    var done = function(status, body, error) {
      if (ticket in answers) answers[ticket] = {status: status, body: body, error: error};
    };
    var ask = Module['ask'];
    if (!ask) {
      done(0, new Uint8Array(0), 'this page asks no board');
    } else {
      ask(UTF8ToString(url)).then(function(answer) {
        done(answer.status, answer.bytes, '');
      }, function(e) {
        done(0, new Uint8Array(0), String(e.message || e));
      });
    }
    return ticket;
  },
  // The answer's length in bytes; -1 while it is on its way.
  kd_web_http_length__deps: ['$kdHttp'],
  kd_web_http_length: function(ticket) {
    var answer = kdHttp.answers[ticket];
    return answer ? answer.body.length : -1;
  },
  // The answer copied out (the body to its length, the error as text) and forgotten: its status.
  kd_web_http_take__deps: ['$kdHttp'],
  kd_web_http_take: function(ticket, body, error, capacity) {
    var answer = kdHttp.answers[ticket];
    delete kdHttp.answers[ticket];
    HEAPU8.set(answer.body, body);
    stringToUTF8(answer.error, error, capacity);
    return answer.status;
  },
  kd_web_http_forget__deps: ['$kdHttp'],
  kd_web_http_forget: function(ticket) {
    delete kdHttp.answers[ticket];
  }
});
