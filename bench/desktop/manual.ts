// A pdfTeX manual of about `pages` pages: chapters, sections, justified paragraphs in Computer
// Modern (Type 1 fonts, hyphenation, ligatures, kerning), a support address and a telephone line
// in some paragraphs. Made with `pdflatex` and kept in bench/out/, since it takes a few seconds.
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const WORDS = (
  "the configuration file defines each module its options and default values while the " +
  "interpreter reads them in order effective immediately after the document preamble has " +
  "been processed; fine adjustments of spacing kerning ligatures and hyphenation follow the " +
  "conventions of the typesetting engine whose output is a portable document with embedded " +
  "fonts and cross references between sections figures tables and the bibliography"
).split(" ");

function paragraph(seed: number): string {
  const words: string[] = [];
  for (let i = 0; i < 90; i++) words.push(WORDS[(seed * 31 + i * 7) % WORDS.length]);
  if (seed % 5 === 0) words.push(`Write to support${seed}@example.org for help.`);
  if (seed % 7 === 0)
    words.push(`Call the help desk at +44 20 7946 ${String(seed % 10000).padStart(4, "0")}.`);
  return words.join(" ").replace(/^./, (c) => c.toUpperCase()) + ".";
}

function manualTex(pages: number): string {
  const body: string[] = [];
  // About five paragraphs a page at 10pt on A4 with the default margins.
  const paragraphs = Math.round(pages * 4.85);
  for (let p = 0; p < paragraphs; p++) {
    if (p % 40 === 0) body.push(`\\chapter{Module ${p / 40 + 1}}`);
    if (p % 8 === 0) body.push(`\\section{Options of part ${p / 8 + 1}}`);
    body.push(paragraph(p), "");
  }
  return [
    "\\documentclass[10pt,a4paper]{report}",
    "\\begin{document}",
    "\\title{The Engine Manual}\\author{Documentation team}\\maketitle",
    "\\tableofcontents",
    ...body,
    "\\end{document}",
  ].join("\n");
}

/** The manual's path in `work`; made once and kept in bench/out/. */
export function pdftexManual(work: string, pages: number): string {
  const kept = join("bench/out", `pdftex-manual-${pages}.pdf`);
  if (!existsSync(kept)) {
    const dir = mkdtempSync(join(tmpdir(), "velmora-manual-"));
    try {
      writeFileSync(join(dir, "manual.tex"), manualTex(pages));
      // Twice, for the table of contents.
      for (let pass = 0; pass < 2; pass++)
        execFileSync("pdflatex", ["-interaction=batchmode", "manual.tex"], {
          cwd: dir,
          stdio: "ignore",
        });
      mkdirSync("bench/out", { recursive: true });
      copyFileSync(join(dir, "manual.pdf"), kept);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
  const path = join(work, `pdftex-manual-${pages}.pdf`);
  copyFileSync(kept, path);
  return path;
}
