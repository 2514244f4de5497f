// The hot paths of an open and a burn, timed alone in the page of each engine (the window's
// JavaScriptCore, Chromium's V8): typed-array copies, string building, regular expressions over
// long text, messages to and from a worker, the canvas read-backs and encoders, and the page's own
// assets fetched again (in the window, through the scheme handler). `send(kind, data)` reports;
// each figure is the median of a few rounds in milliseconds.
(function (config, send) {
  "use strict";
  var rounds = config.rounds || 5;
  var median = function (values) {
    var sorted = values.slice().sort(function (a, b) {
      return a - b;
    });
    return Math.round(sorted[Math.floor(sorted.length / 2)] * 100) / 100;
  };
  var timeSync = function (work) {
    var times = [];
    for (var i = 0; i < rounds; i++) {
      var started = performance.now();
      work();
      times.push(performance.now() - started);
    }
    return median(times);
  };
  var timeAsync = function (work) {
    var times = [];
    var next = function () {
      if (times.length === rounds) return Promise.resolve(median(times));
      var started = performance.now();
      return work().then(function () {
        times.push(performance.now() - started);
        return next();
      });
    };
    return next();
  };
  var figures = {};
  var sink = 0;

  var MB = 1024 * 1024;
  var big = new Uint8Array(64 * MB);
  for (var i = 0; i < big.length; i += 4096) big[i] = i & 255;
  var target = new Uint8Array(64 * MB);
  figures.typedArraySet64MB = timeSync(function () {
    target.set(big);
  });
  figures.typedArraySlice64MB = timeSync(function () {
    sink += big.slice().length;
  });
  figures.byteLoopCopy16MB = timeSync(function () {
    var n = 16 * MB;
    for (var j = 0; j < n; j++) target[j] = big[j];
  });

  figures.stringConcat1M = timeSync(function () {
    var text = "";
    for (var j = 0; j < 1000000; j++) text += "ab" + (j & 7);
    sink += text.length;
  });
  figures.stringJoin1M = timeSync(function () {
    var parts = [];
    for (var j = 0; j < 1000000; j++) parts.push("ab" + (j & 7));
    sink += parts.join("").length;
  });
  figures.fromCharCode4MB = timeSync(function () {
    var codes = new Uint16Array(4 * MB);
    for (var j = 0; j < codes.length; j++) codes[j] = 97 + (j % 26);
    var text = "";
    for (var k = 0; k < codes.length; k += 8192)
      text += String.fromCharCode.apply(null, codes.subarray(k, k + 8192));
    sink += text.length;
  });

  var lines = [];
  for (var l = 0; l < 200000; l++)
    lines.push(
      l % 50 === 0
        ? "contact billing" + l + "@example.org card 4716-2093-5581-7742"
        : "2026-05-12  PAYMENT " + l + "  GBP " + (l % 997) + ".50  REF 00" + l,
    );
  var longText = lines.join("\n");
  figures.longTextMB = Math.round((longText.length / MB) * 10) / 10;
  figures.regexEmailLongText = timeSync(function () {
    sink += (longText.match(/[\w.+-]+@[\w-]+(\.[\w-]+)+/g) || []).length;
  });
  // The e-mail recogniser's own shape: a word boundary, then a repeated class before the "@".
  figures.regexRecogniserEmailLongText = timeSync(function () {
    sink += (longText.match(/\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,7}\b/g) || []).length;
  });
  figures.regexCardLongText = timeSync(function () {
    sink += (longText.match(/\b\d{4}[- ]?\d{4}[- ]?\d{4}[- ]?\d{4}\b/g) || []).length;
  });
  figures.regexPerLine200k = timeSync(function () {
    for (var j = 0; j < lines.length; j++) if (/\d{4}-\d{4}/.test(lines[j])) sink++;
  });

  var canvas = document.createElement("canvas");
  canvas.width = 1224;
  canvas.height = 1584;
  var ctx = canvas.getContext("2d");
  var paint = function () {
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.fillStyle = "#222";
    ctx.font = "22px sans-serif";
    for (var y = 40; y < canvas.height; y += 30)
      ctx.fillText("PAYMENT 2026-05-12 GBP 42.50 REF 0001 " + y, 60, y);
  };
  figures.canvasPaintText = timeSync(paint);
  // pdf.js draws text a glyph at a time: the cost of one call is what a page of many glyphs
  // pays, on the page and off it (a line that runs far past the page's edge).
  figures.fillTextGlyphs100k = timeSync(function () {
    for (var j = 0; j < 100000; j++) ctx.fillText("a", (j * 7) % 1200, 20 + ((j >> 7) % 1500));
  });
  figures.fillTextGlyphsOffCanvas100k = timeSync(function () {
    for (var j = 0; j < 100000; j++) ctx.fillText("a", 5000 + j * 7, 20);
  });
  figures.fillTextTransformedGlyphs100k = timeSync(function () {
    for (var j = 0; j < 100000; j++) {
      ctx.save();
      ctx.transform(1, 0, 0, -1, (j * 7) % 1200, 20 + ((j >> 7) % 1500));
      ctx.fillText("a", 0, 0);
      ctx.restore();
    }
  });
  figures.getImageDataPage = timeSync(function () {
    sink += ctx.getImageData(0, 0, canvas.width, canvas.height).data.length;
  });
  figures.putImageDataPage = timeSync(function () {
    ctx.putImageData(ctx.getImageData(0, 0, 10, 10), 0, 0);
  });
  figures.offscreenCanvas = typeof OffscreenCanvas === "function";
  figures.createImageBitmapExists = typeof createImageBitmap === "function";
  figures.hardwareConcurrency = navigator.hardwareConcurrency;

  var workerSource =
    "onmessage = function (event) { var d = event.data; " +
    "if (d && d.back) postMessage(d.back, d.back instanceof ArrayBuffer ? [d.back] : []); else postMessage(0); };";
  var worker = new Worker(
    URL.createObjectURL(new Blob([workerSource], { type: "text/javascript" })),
  );
  var roundTrip = function (message, transfer) {
    return new Promise(function (resolve) {
      worker.onmessage = function () {
        resolve();
      };
      worker.postMessage(message, transfer || []);
    });
  };
  var items = [];
  for (var t = 0; t < 100000; t++)
    items.push({
      str: "PAYMENT " + t,
      dir: "ltr",
      width: 42.5,
      height: 11,
      transform: [11, 0, 0, 11, 48, t],
      fontName: "g_d0_f1",
      hasEOL: false,
    });
  var textMessage = longText.slice(0, 8 * MB);

  timeAsync(function () {
    return roundTrip(0);
  })
    .then(function (ms) {
      figures.workerEmptyRoundTrip = ms;
      return timeAsync(function () {
        return roundTrip({ items: items });
      });
    })
    .then(function (ms) {
      figures.workerPost100kTextItems = ms;
      return timeAsync(function () {
        return roundTrip({ text: textMessage });
      });
    })
    .then(function (ms) {
      figures.workerPost8MBString = ms;
      return timeAsync(function () {
        return roundTrip({ bytes: big.subarray(0, 16 * MB) });
      });
    })
    .then(function (ms) {
      figures.workerPost16MBCopied = ms;
      return timeAsync(function () {
        var buffer = new ArrayBuffer(16 * MB);
        return new Promise(function (resolve) {
          worker.onmessage = function () {
            resolve();
          };
          worker.postMessage({ back: buffer }, [buffer]);
        });
      });
    })
    .then(function (ms) {
      figures.workerTransfer16MBBothWays = ms;
      paint();
      return timeAsync(function () {
        return new Promise(function (resolve) {
          canvas.toBlob(function (blob) {
            sink += blob.size;
            resolve();
          }, "image/png");
        });
      });
    })
    .then(function (ms) {
      figures.toBlobPngPage = ms;
      if (typeof createImageBitmap !== "function") return null;
      return timeAsync(function () {
        return createImageBitmap(canvas).then(function (bitmap) {
          bitmap.close();
        });
      });
    })
    .then(function (ms) {
      figures.createImageBitmapPage = ms;
      // A grey page's filtered rows as the burn deflates them.
      var rows = new Uint8Array(1225 * 1584);
      var pixels = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
      for (var y = 0, o = 0; y < 1584; y++) {
        rows[o++] = 0;
        for (var x = 0; x < 1224; x++) rows[o++] = pixels[(y * 1224 + x) * 4];
      }
      return timeAsync(function () {
        var stream = new Blob([rows]).stream().pipeThrough(new CompressionStream("deflate"));
        return new Response(stream).arrayBuffer().then(function (out) {
          sink += out.byteLength;
        });
      });
    })
    .then(function (ms) {
      figures.deflateGreyPage = ms;
      // The page's own scripts and the largest assets it loaded, fetched again.
      var names = performance
        .getEntriesByType("resource")
        .map(function (entry) {
          return entry.name;
        })
        .concat(
          [].slice.call(document.querySelectorAll("script[src]")).map(function (s) {
            return s.src;
          }),
        );
      var seen = {};
      var unique = names.filter(function (name) {
        if (seen[name] || /^(blob|data):/.test(name)) return false;
        seen[name] = true;
        return true;
      });
      var fetched = [];
      var fetchAll = function () {
        return Promise.all(
          unique.map(function (name) {
            return fetch(name, { cache: "no-store" }).then(function (response) {
              return response.arrayBuffer();
            });
          }),
        ).then(function (bodies) {
          fetched = bodies;
        });
      };
      return timeAsync(fetchAll).then(function (ms) {
        var bytes = fetched.reduce(function (sum, body) {
          return sum + body.byteLength;
        }, 0);
        figures.refetchAssets = {
          files: unique.length,
          MB: Math.round((bytes / MB) * 10) / 10,
          ms: ms,
        };
      });
    })
    .then(function () {
      worker.terminate();
      figures.sink = sink > 0;
      send("engines", figures);
    })
    .catch(function (error) {
      send("engines", { error: String(error), figures: figures });
    });
});
