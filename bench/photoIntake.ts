// Photo intake from file to decoded clean image in headless Chromium, beside the native tools
// a user would otherwise reach for on the same file; then a 12-megapixel HEIC.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { join } from "node:path";
import { launchBrowser } from "../e2e/browser";
import { servePage } from "../e2e/support/pageServer";
import { median } from "./stats";

const RUNS = 7;

function timed(run: () => void): number {
  const start = performance.now();
  run();
  return performance.now() - start;
}

// Inside the project, where the source server serves files as they are.
mkdirSync("bench/out", { recursive: true });
const dir = mkdtempSync(join("bench", "out", "photo-"));
const sh = (command: string, ...args: string[]) =>
  execFileSync(command, args, { cwd: dir, stdio: "pipe" });

console.log("making fixtures (4032 × 3024 camera JPEG with EXIF, GPS and thumbnail; HEIC) ...");
sh(
  "convert",
  "-size",
  "4032x3024",
  "plasma:fractal",
  "-blur",
  "0x1",
  "-quality",
  "92",
  "camera.jpg",
);
sh("convert", "camera.jpg", "-resize", "160x120", "thumb.jpg");
sh(
  "exiftool",
  "-q",
  "-overwrite_original",
  "-n",
  "-Orientation=6",
  "-Make=Bench Camera",
  "-Model=Bench 1",
  "-GPSLatitude=37.7749",
  "-GPSLatitudeRef=N",
  "-GPSLongitude=122.4194",
  "-GPSLongitudeRef=W",
  "-ThumbnailImage<=thumb.jpg",
  "camera.jpg",
);
sh("heif-enc", "-q", "80", "camera.jpg", "-o", "camera.heic");

const native = Array.from({ length: RUNS }, () =>
  timed(() => {
    sh("convert", "camera.jpg", "-auto-orient", "-quality", "94", "native.jpg");
    sh("exiftool", "-q", "-all=", "-overwrite_original", "native.jpg");
  }),
);

const source = await servePage({ kind: "source" });
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  // tsx keeps function names through a helper that evaluated code would otherwise lack
  await page.addInitScript("globalThis.__name = (target) => target;");
  await page.goto(source.url);
  await page.addScriptTag({
    type: "module",
    content: 'import * as photo from "/src/intake/photo/photo.ts"; window.photo = photo;',
  });
  await page.waitForFunction(() => "photo" in window);

  const figures = await page.evaluate(
    async ([runs, dir]) => {
      const photo = (window as unknown as { photo: typeof import("../src/intake/photo/photo") })
        .photo;
      const load = async (name: string, type: string) =>
        new File([await (await fetch(`/${dir}/${name}`)).blob()], name, { type });
      const intake = async (file: File) => {
        const start = performance.now();
        photo.extractExifChunk(new Uint8Array(await file.arrayBuffer()));
        const { cleanBlob } = await photo.scrubPhotoMetadata(file);
        const image = await photo.decodeImageBlob(cleanBlob);
        await image.decode();
        return {
          ms: performance.now() - start,
          width: image.naturalWidth,
          height: image.naturalHeight,
        };
      };
      const jpeg = await load("camera.jpg", "image/jpeg");
      await intake(jpeg);
      const jpegRuns = [];
      for (let i = 0; i < runs; i++) jpegRuns.push(await intake(jpeg));

      const heic = await load("camera.heic", "");
      const heicName = new File([heic], "camera.heic", { type: "" });
      const convertStart = performance.now();
      const converted = await photo.convertHeicToJpeg(heicName);
      const convertMs = performance.now() - convertStart;
      const heicRuns = [];
      for (let i = 0; i < 2; i++) heicRuns.push(await intake(heicName));
      const restStart = performance.now();
      const image = await photo.decodeImageBlob(await photo.reencodeUpright(converted, 1));
      await image.decode();
      const restMs = performance.now() - restStart;
      return { jpegRuns, heicRuns, convertMs, restMs, convertedType: converted.type };
    },
    [RUNS, dir] as const,
  );

  const ours = median(figures.jpegRuns.map((run) => run.ms));
  const reference = median(native);
  const { width, height } = figures.jpegRuns[0];
  console.log(
    `\nphoto intake, 4032 × 3024 JPEG (orientation 6, EXIF, GPS, thumbnail), median of ${RUNS}`,
  );
  console.log(
    `  headless Chromium, file to decoded clean image: ${ours.toFixed(0)} ms (${width} × ${height})`,
  );
  console.log(`  native: convert -auto-orient + exiftool -all=:   ${reference.toFixed(0)} ms`);
  console.log(`  ratio ours / native: ${(ours / reference).toFixed(2)} (target <= 1.5)`);
  console.log(`\nHEIC, 12 MP (${figures.convertedType})`);
  console.log(
    `  whole intake: ${(median(figures.heicRuns.map((run) => run.ms)) / 1000).toFixed(2)} s;` +
      ` heic2any conversion alone ${(figures.convertMs / 1000).toFixed(2)} s (first, with import);` +
      ` re-encode and decode after it ${(figures.restMs / 1000).toFixed(2)} s`,
  );
} finally {
  await browser.close();
  await source.close();
  rmSync(dir, { recursive: true, force: true });
}
