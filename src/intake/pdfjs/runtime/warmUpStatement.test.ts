import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { warmUpPdf, type Deflate } from "./warmUpStatement";

const zlib: Deflate = async (bytes) => new Uint8Array(deflateSync(bytes));
const plain: Deflate = async () => null;

describe("the warm-up statement", () => {
  it.each([
    ["compressed", zlib],
    ["stored plain", plain],
  ])(
    "is a well-formed PDF, %s, whose every line poppler reads in both of its fonts",
    async (_how, deflate) => {
      const dir = mkdtempSync(join(tmpdir(), "velmora-warm-"));
      try {
        const file = join(dir, "warm.pdf");
        writeFileSync(file, await warmUpPdf(6, deflate));
        // qpdf reports any offset it had to recover from, and any stream it cannot decode
        expect(execFileSync("qpdf", ["--check", file]).toString()).toContain(
          "No syntax or stream encoding errors",
        );
        const text = execFileSync("pdftotext", ["-layout", file, "-"]).toString();
        const pages = text.split("\f").filter((page) => page.trim());
        expect(pages).toHaveLength(6);
        // Even lines are in the glyph-addressed font (read through its ToUnicode map), odd
        // lines in the kerned simple font.
        expect(pages[2]).toMatch(/2026-05-01 +PAYMENT +300 +GBP/);
        expect(pages[2]).toMatch(/2026-05-02 +PAYMENT +301 +GBP/);
        expect(pages[2]).toContain("billing306@example.org");
        expect(pages[2]).toContain("4716-2093-5581-7742");
        expect(pages[2].trim().split("\n")).toHaveLength(40);
        // The pages show four contents in turn.
        expect(pages[5]).toEqual(pages[1]);
        expect(pages[5]).toMatch(/2026-05-01 +PAYMENT +200 +GBP/);
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    },
  );
});
