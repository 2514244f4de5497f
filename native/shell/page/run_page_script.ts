// Runs a page script in a window the way the shell's user script does: the file's text as the
// body of a function called with the parameters object, evaluated in the window's own realm.
export function runPageScript(
  target: Window,
  body: string,
  parameters: Record<string, string | number>,
): void {
  const realm = target as unknown as { eval(code: string): unknown };
  realm.eval(`(function (parameters) {\n${body}\n})(${JSON.stringify(parameters)});\n`);
}

/** A value made by an expression in the window's realm, as the page's own code would make it. */
export function pageValue(target: Window, expression: string): unknown {
  return (target as unknown as { eval(code: string): unknown }).eval(`(${expression})`);
}
