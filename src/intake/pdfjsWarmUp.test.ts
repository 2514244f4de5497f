import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { warmUpPdf } from "./pdfjsWarmUp";

describe("the warm-up document", () => {
  it("is a well-formed PDF whose cross-reference table needs no repair, with its line of text", () => {
    const dir = mkdtempSync(join(tmpdir(), "velmora-warm-"));
    try {
      const file = join(dir, "warm.pdf");
      writeFileSync(file, warmUpPdf());
      // qpdf reports any offset it had to recover from
      expect(execFileSync("qpdf", ["--check", file]).toString()).toContain(
        "No syntax or stream encoding errors",
      );
      expect(execFileSync("pdftotext", [file, "-"]).toString()).toContain("billing@example.org");
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
