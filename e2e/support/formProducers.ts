// Filled AcroForms made at test time as people's own tools make them: ReportLab prints the page
// and lays out its empty text fields, pikepdf types the values in and leaves drawing them to the
// viewer, qpdf draws their appearances, and flattens a copy into the page.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/** One row of the form: a label printed at 10 points, a text field beside it holding `value`. */
export interface FormRow {
  label: string;
  value: string;
  /** The size the field's default appearance names; 0 leaves it to whoever draws it. */
  fontSize: number;
}

export interface FilledForm {
  /** Filled in, its appearances left to the viewer (NeedAppearances). */
  viewerDrawn: Uint8Array;
  /** Its appearances drawn by qpdf. */
  form: Uint8Array;
  /** That form flattened: every appearance drawn into the page, no fields left. */
  flattened: Uint8Array;
}

// Pikepdf and ReportLab are Debian's, for Debian's Python: the PATH may put another one first.
const PYTHON = "/usr/bin/python3";

/**
 * The rows top to bottom on an A4 page, 30 points apart, each field 150 by 18 points with a
 * 1-point frame, 88 points right of its label; `heading` above them, `closing` below.
 */
const FORM = String.raw`
import json
import pikepdf
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

spec = json.load(open("form.json"))
page = canvas.Canvas("empty.pdf", pagesize=A4)
page.setFont("Helvetica", 10)
page.drawString(72, 760, spec["heading"])
y = 700
for i, row in enumerate(spec["rows"]):
    page.drawString(72, y, row["label"])
    page.acroForm.textfield(
        name=f"field{i}", x=160, y=y - 6, width=150, height=18, borderWidth=1,
        fontName="Helvetica", fontSize=row["fontSize"], value="")
    y -= 30
page.drawString(72, y - 20, spec["closing"])
page.save()

pdf = pikepdf.open("empty.pdf")
for i, field in enumerate(pdf.Root.AcroForm.Fields):
    field.V = pikepdf.String(spec["rows"][i]["value"])
pdf.Root.AcroForm.NeedAppearances = True
pdf.save("viewer.pdf")
`;

export function filledForm(heading: string, rows: FormRow[], closing: string): FilledForm {
  const dir = mkdtempSync(join(tmpdir(), "velmora-form-"));
  const run = (command: string, args: string[]) =>
    execFileSync(command, args, { cwd: dir, stdio: ["ignore", "pipe", "pipe"] });
  try {
    writeFileSync(join(dir, "form.py"), FORM);
    writeFileSync(join(dir, "form.json"), JSON.stringify({ heading, rows, closing }));
    run(PYTHON, ["form.py"]);
    run("qpdf", ["--generate-appearances", "viewer.pdf", "form.pdf"]);
    run("qpdf", ["--flatten-annotations=all", "form.pdf", "flattened.pdf"]);
    const read = (name: string) => new Uint8Array(readFileSync(join(dir, name)));
    return {
      viewerDrawn: read("viewer.pdf"),
      form: read("form.pdf"),
      flattened: read("flattened.pdf"),
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
