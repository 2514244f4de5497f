import { describe, expect, it } from "vitest";
import { isXfaPlaceholder } from "./xfaForm";

const runs = (...texts: string[]) => texts.map((str) => ({ str }));

describe("the XFA placeholder page", () => {
  it.each([
    [
      "the designer's wording over two runs",
      runs(
        "Please wait... If this message is not eventually replaced by the proper contents",
        "of the document, your PDF viewer may not be able to display this type of document.",
      ),
      true,
    ],
    [
      "a run split inside a word",
      runs("If this message is not eventually repl", "aced by the proper contents of the document"),
      true,
    ],
    [
      "other capitals and spacing",
      runs("IF THIS MESSAGE IS NOT  EVENTUALLY REPLACED BY THE PROPER CONTENTS OF THE DOCUMENT"),
      true,
    ],
    [
      "only the first words",
      runs("Please wait...", "If this message is not eventually replaced"),
      false,
    ],
    ["an ordinary page", runs("Quarterly account summary", "Prepared for the board"), false],
    ["an empty page", [], false],
  ])("%s: %s", (_case, items, expected) => {
    expect(isXfaPlaceholder(items)).toBe(expected);
  });
});
