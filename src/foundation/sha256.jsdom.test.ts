// @vitest-environment jsdom
import { createHash } from "node:crypto";
import { expect, it } from "vitest";
import { sha256Hex } from "./sha256";

// jsdom's Blobs (like those of older engines) lack arrayBuffer(); the file is read with a
// FileReader instead.
it("digests a File whose Blob has no arrayBuffer()", async () => {
  const bytes = new TextEncoder().encode("%PDF-1.7 statement");
  const file = new File([bytes], "statement.pdf", { type: "application/pdf" });
  expect(await sha256Hex(file)).toBe(createHash("sha256").update(bytes).digest("hex"));
});
