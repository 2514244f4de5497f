import js from "@eslint/js";
import globals from "globals";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

export default tseslint.config(
  {
    ignores: [
      "dist",
      "build",
      "native/**/*",
      "!native/**/",
      "!native/shell/page/*",
      "!native/tests/page/*",
      "node_modules",
      "bench/out",
    ],
  },
  {
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    files: ["**/*.{ts,tsx}"],
    languageOptions: { ecmaVersion: 2022, globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "warn",
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_" },
      ],
    },
  },
  // The scripts the native shell puts in the page: each file is the body of a function of the
  // shell's `parameters`, run in the page as a classic script.
  {
    extends: [js.configs.recommended],
    files: ["native/shell/page/*.js"],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: "script",
      parserOptions: { ecmaFeatures: { globalReturn: true } },
      globals: { ...globals.browser, parameters: "readonly" },
    },
  },
  // The desktop tests' page code, run by the test probe as a function of `report` and `options`.
  // Files that go in one after another share their top-level names (`exported` and `global`).
  {
    extends: [js.configs.recommended],
    files: ["native/tests/page/*.js"],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: "script",
      globals: { ...globals.browser, report: "readonly", options: "readonly" },
    },
  },
);
