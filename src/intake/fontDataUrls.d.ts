// Made by the build (scripts/pdfFontData.ts): the addresses of the two packed font data files.
declare module "virtual:pdf-font-data" {
  export const cMapPackUrl: string;
  export const standardFontPackUrl: string;
}
