import { createHash } from "node:crypto";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";
import { baseUrl, browserForTests } from "./browser";
import { dropFile, finish, openApp, pageDarkShare, waitForStudio } from "./appSession";
import { cjkPdf, textPdf } from "./pdfFixtures";

// The installable application: the files the build ships, the worker's precache list, and the
// studio working with the network gone.

const DIST = "dist";
const HASH = "[A-Za-z0-9_-]{8}";

function filesUnder(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [relative(DIST, path)];
  });
}

/** Every shipped file, by the role it plays. */
const SHIPPED: [string, RegExp][] = [
  ["page shell", /^index\.html$/],
  ["manifest", /^manifest\.webmanifest$/],
  ["worker registration", /^registerSW\.js$/],
  ["service worker", /^sw\.js$/],
  ["workbox runtime", new RegExp(`^workbox-${HASH}\\.js$`)],
  ["favicon png", /^favicon\.png$/],
  ["favicon ico", /^favicon\.ico$/],
  ["apple touch icon", /^apple-touch-icon\.png$/],
  ["icon 192", /^pwa-192x192\.png$/],
  ["icon 512", /^pwa-512x512\.png$/],
  ["main script", new RegExp(`^assets/index-${HASH}\\.js$`)],
  ["stylesheet", new RegExp(`^assets/index-${HASH}\\.css$`)],
  ["pdf library", new RegExp(`^assets/pdf-${HASH}\\.js$`)],
  ["pdf worker", new RegExp(`^assets/pdf\\.worker\\.min-${HASH}\\.mjs$`)],
  ["pdf worker url", new RegExp(`^assets/pdf\\.worker\\.min-${HASH}\\.js$`)],
  ["heic decoder", new RegExp(`^assets/heic2any-${HASH}\\.js$`)],
  ["pdf cmaps", new RegExp(`^assets/pdf-cmaps-${HASH}\\.bin$`)],
  ["pdf standard fonts", new RegExp(`^assets/pdf-standard-fonts-${HASH}\\.bin$`)],
  ["pdf decoders", new RegExp(`^assets/pdf-wasm-${HASH}\\.bin$`)],
  [
    "font vietnamese",
    new RegExp(`^assets/plus-jakarta-sans-vietnamese-wght-normal-${HASH}\\.woff2$`),
  ],
  ["font latin", new RegExp(`^assets/plus-jakarta-sans-latin-wght-normal-${HASH}\\.woff2$`)],
  [
    "font latin-ext",
    new RegExp(`^assets/plus-jakarta-sans-latin-ext-wght-normal-${HASH}\\.woff2$`),
  ],
];
const PAGE_ENCODER = new RegExp(`^assets/pageEncoder\\.worker-${HASH}\\.js$`);

/** The scripts the build must ship, by their roles in SHIPPED. */
const SCRIPT_ROLES = [
  "worker registration",
  "service worker",
  "workbox runtime",
  "main script",
  "pdf library",
  "pdf worker",
  "pdf worker url",
  "heic decoder",
];
/**
 * A chunk split off the main script for a module of the application's own that it imports
 * lazily: the bundler names it after that module's file.
 */
const LAZY_MODULE = "lazy module";
const LAZY_CHUNK = new RegExp(`^assets/([A-Za-z0-9_.]+)-${HASH}\\.js$`);
const appModules = new Set(
  readdirSync("src", { recursive: true, encoding: "utf8" })
    .map((path) => /([^/]+)\.tsx?$/.exec(path)?.[1])
    .filter((name) => name !== undefined),
);

/** The role a shipped file plays, or undefined for a file the build has no business shipping. */
function roleOf(file: string): string | undefined {
  const shipped = SHIPPED.find(([, pattern]) => pattern.test(file));
  if (shipped) return shipped[0];
  const lazy = LAZY_CHUNK.exec(file);
  return lazy && appModules.has(lazy[1]) ? LAZY_MODULE : undefined;
}

describe("the production build", () => {
  const files = filesUnder(DIST).sort();
  const fileFor = (role: string) => {
    const pattern = SHIPPED.find(([name]) => name === role)![1];
    return files.find((file) => pattern.test(file))!;
  };

  it("ships the page, the worker, five icons and the eleven assets, one file each", () => {
    const optional = files.filter((file) => PAGE_ENCODER.test(file));
    const rest = files.filter((file) => !PAGE_ENCODER.test(file));
    // The page encoder's worker travels inside the main script, never as a file of its own.
    expect(optional).toEqual([]);
    for (const [role, pattern] of SHIPPED) {
      expect(
        rest.filter((file) => pattern.test(file)),
        role,
      ).toHaveLength(1);
    }
    expect(rest.filter((file) => roleOf(file) === undefined)).toEqual([]);
    // Every script plays a known part, and each part the build must ship is there; a module of
    // the application's own split off to load later is one more script of a known kind.
    const scripts = rest.filter((file) => /\.m?js$/.test(file));
    const scriptRoles = new Set(scripts.map(roleOf));
    scriptRoles.delete(LAZY_MODULE);
    expect(scriptRoles).toEqual(new Set(SCRIPT_ROLES));

    // The page loads the main script and stylesheet only; the heavy libraries wait for use.
    const html = readFileSync(join(DIST, "index.html"), "utf8");
    const loaded = [...html.matchAll(/(?:src|href)="\/([^"]+)"/g)].map((m) => m[1]);
    expect(loaded).toEqual([
      "favicon.png",
      "apple-touch-icon.png",
      fileFor("main script"),
      fileFor("stylesheet"),
      "manifest.webmanifest",
      "registerSW.js",
    ]);
    expect(html).toMatch(/<script type="module" crossorigin src="\/assets\/index-/);
    expect(html).toMatch(/<script id="[^"]*" src="\/registerSW\.js"><\/script>/);
    const workerUrl = readFileSync(join(DIST, fileFor("pdf worker url")), "utf8");
    expect(workerUrl).toContain(`/${fileFor("pdf worker")}`);
  });

  it("precaches every shipped file but the worker itself", () => {
    const worker = readFileSync(join(DIST, "sw.js"), "utf8");
    const entries = [...worker.matchAll(/\{url:"([^"]+)",revision:(null|"([0-9a-f]{32})")\}/g)].map(
      (m) => ({ url: m[1], revision: m[3] ?? null }),
    );
    const encoder = files.filter((file) => PAGE_ENCODER.test(file));
    const lazyModules = files.filter((file) => roleOf(file) === LAZY_MODULE);

    const md5 = (file: string) =>
      createHash("md5")
        .update(readFileSync(join(DIST, file)))
        .digest("hex");
    for (const { url, revision } of entries) {
      // Hashed names carry their content in the name; the others are revised by their bytes.
      expect(revision, url).toBe(url.startsWith("assets/") ? null : md5(url));
    }
    const urls = entries.map((entry) => entry.url);
    const libraries = [
      "pdf worker",
      "pdf worker url",
      "pdf library",
      "pdf cmaps",
      "pdf standard fonts",
      "pdf decoders",
      "stylesheet",
      "main script",
      "heic decoder",
    ];
    // The order is the plugin's business; what counts is that each file is there to serve offline.
    expect(new Set(urls)).toEqual(
      new Set([
        "index.html",
        "registerSW.js",
        "manifest.webmanifest",
        "apple-touch-icon.png",
        "favicon.ico",
        "favicon.png",
        "pwa-192x192.png",
        "pwa-512x512.png",
        fileFor("font vietnamese"),
        fileFor("font latin"),
        fileFor("font latin-ext"),
        ...libraries.map(fileFor),
        ...encoder,
        ...lazyModules,
      ]),
    );
    expect(urls).not.toContain("sw.js");
    expect(urls.some((url) => url.startsWith("workbox-"))).toBe(false);

    expect(worker).toContain('"images-cache"');
    expect(worker).toMatch(/maxEntries:50/);
    expect(worker).toMatch(/maxAgeSeconds:2592e3|maxAgeSeconds:2592000/);
  });
});

describe("offline", () => {
  const browser = browserForTests();

  it("opens the sample and a PDF from the precache once the worker controls the page", async () => {
    const session = await openApp(browser);
    const { page, context } = session;
    await page.getByRole("button", { name: "Try Sample Document" }).waitFor();
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, {
      timeout: 60_000,
    });
    // Installed means every listed file is in the cache, the lazy libraries included.
    await page.waitForFunction(
      async () => {
        for (const name of await caches.keys()) {
          if (name.includes("precache") && (await (await caches.open(name)).keys()).length >= 20)
            return true;
        }
        return false;
      },
      null,
      { timeout: 60_000, polling: 200 },
    );

    const manifest = await page.evaluate(async () => (await fetch("/manifest.webmanifest")).text());
    const fields = JSON.parse(manifest);
    expect(Object.keys(fields)).toEqual([
      "name",
      "short_name",
      "description",
      "start_url",
      "display",
      "background_color",
      "theme_color",
      "lang",
      "scope",
      "orientation",
      "icons",
    ]);
    expect(fields).toEqual({
      name: "Velmora Studio",
      short_name: "Velmora",
      description: "100% On-Device Document & Photo Sanitizer with Zero Cloud Transmission",
      start_url: "/",
      display: "standalone",
      background_color: "#0b0c10",
      theme_color: "#0b0c10",
      lang: "en",
      scope: "/",
      orientation: "any",
      icons: [
        { src: "pwa-192x192.png", sizes: "192x192", type: "image/png" },
        { src: "pwa-512x512.png", sizes: "512x512", type: "image/png", purpose: "any maskable" },
      ],
    });

    await context.setOffline(true);
    await page.goto(baseUrl() + "/?sample=1");
    await waitForStudio(page);
    await page.getByText("4 of 4 suggestions active").waitFor();
    // The network really is gone: what the worker does not hold fails.
    const uncached = await page.evaluate(() =>
      fetch("/not-precached.txt").then(
        () => "reached",
        () => "failed",
      ),
    );
    expect(uncached).toBe("failed");

    // Any other path is the page too; a PDF then needs the library and its worker, both cached.
    await page.goto(baseUrl() + "/somewhere/else");
    await page.getByRole("button", { name: "Browse Files" }).waitFor();
    const pdf = await textPdf([{ size: [400, 300], lines: ["Offline ledger"] }]);
    await dropFile(page, "ledger.pdf", "application/pdf", pdf);
    await waitForStudio(page);
    await page.getByText("0 of 0 suggestions active").waitFor();
    expect(
      await page.evaluate(() => document.fonts.check("16px 'Plus Jakarta Sans Variable'")),
    ).toBe(true);

    // CJK text needs the packed CMaps, which the worker holds as well.
    await page.getByRole("button", { name: "New File" }).click();
    const { bytes: japanese, lines } = await cjkPdf();
    await dropFile(page, "japanese.pdf", "application/pdf", japanese);
    await waitForStudio(page);
    for (const line of lines) {
      const area = {
        x: (line.x / 612) * 100,
        y: (line.y / 792) * 100,
        w: (line.w / 612) * 100,
        h: (line.h / 792) * 100,
      };
      expect(await pageDarkShare(page, area)).toBeGreaterThan(0.05);
    }
    await finish(session);
  });
});
