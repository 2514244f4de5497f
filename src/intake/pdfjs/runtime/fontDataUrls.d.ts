// Made by the build (scripts/pdfFontData.ts): the addresses of the packed font and decoder data.
declare module "virtual:pdf-font-data" {
  export const cMapPackUrl: string;
  export const standardFontPackUrl: string;
  export const wasmPackUrl: string;
}
