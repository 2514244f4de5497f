import "../../src/index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import type { OpenPdf, PdfDocument } from "../../src/intake/types";
import { loadServices, openScannedPdf, studioServices } from "../../src/screens/services";
import { StudioEditor } from "../../src/screens/editor/StudioEditor";
import {
  createStudioStore,
  studioStoreObject,
  useStudioStoreOf,
  type StudioStore,
  type Theme,
} from "../../src/studio/store";
import {
  largeDocument,
  statementDocument,
  threePageDocument,
  type HarnessDocument,
} from "./fixtures";

// The studio's editor over the studio's own store. Drawn documents go through the store's load
// with a stand-in PDF engine; every other file goes through the real one.

const documents = {
  statement: statementDocument,
  threePage: threePageDocument,
  large: largeDocument,
};
type DocumentName = keyof typeof documents;

/** The bytes of a stand-in file that opens as the named drawn document. */
const FIXTURE_MARK = "%PDF-harness:";

const renders: Record<number, number> = {};

function countingRenders(pdf: PdfDocument): PdfDocument {
  for (const key of Object.keys(renders)) delete renders[Number(key)];
  const pages = pdf.pages.map((page) => ({
    ...page,
    renderPage: (scale?: number) => {
      renders[page.pageNumber] = (renders[page.pageNumber] ?? 0) + 1;
      return page.renderPage(scale);
    },
  }));
  return { numPages: pdf.numPages, engine: pdf.engine, pages, close: () => pdf.close() };
}

function drawnPdf(document: HarnessDocument): PdfDocument {
  return { numPages: document.totalPages, pages: document.pages, engine: "pdfjs", close: () => {} };
}

const harnessOpenPdf: OpenPdf = async (file, style, options) => {
  const head = await file.slice(0, 40).text();
  const name = head.startsWith(FIXTURE_MARK) ? head.slice(FIXTURE_MARK.length) : null;
  const opened =
    name !== null && name in documents
      ? drawnPdf(documents[name as DocumentName]())
      : await openScannedPdf(file, style, options);
  return countingRenders(opened);
};

const store = createStudioStore({
  ...studioServices,
  load: { ...loadServices, openPdf: harnessOpenPdf },
});

function bytesOf(base64: string): Uint8Array<ArrayBuffer> {
  return Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
}

async function loadFile(base64: string, name: string, type: string): Promise<void> {
  await store.operations.handleLoadFile(new File([bytesOf(base64)], name, { type }));
}

declare global {
  interface Window {
    studioViews: {
      /** Opens a drawn document through the store's load. */
      load: (name: DocumentName, theme?: Theme) => Promise<void>;
      /** Opens a real PDF through the store's load; `renders` counts its page renders. */
      loadPdf: (base64: string) => Promise<void>;
      renders: Record<number, number>;
      /** What the tests read back: the boxes and the editing state. */
      state: () => Pick<
        StudioStore,
        | "boxes"
        | "selectedBoxId"
        | "hoveredBoxId"
        | "activeTool"
        | "activeStyle"
        | "customColor"
        | "currentPage"
        | "isBurned"
      >;
      ops: typeof store.operations;
      /** Hands a file to the store's own load. */
      loadFile: (base64: string, name: string, type: string) => Promise<void>;
      store: () => StudioStore;
    };
  }
}

window.studioViews = {
  load: async (name, theme = "dark") => {
    store.operations.setTheme(theme);
    const file = new File([`${FIXTURE_MARK}${name}`], documents[name]().name, {
      type: "application/pdf",
    });
    await store.operations.handleLoadFile(file);
  },
  loadPdf: (base64) => loadFile(base64, "fixture.pdf", "application/pdf"),
  renders,
  state: () => {
    const state = store.getState();
    const { boxes, selectedBoxId, hoveredBoxId, activeTool, activeStyle, customColor } = state;
    const { currentPage, isBurned } = state;
    return {
      boxes,
      selectedBoxId,
      hoveredBoxId,
      activeTool,
      activeStyle,
      customColor,
      currentPage,
      isBurned,
    };
  },
  ops: store.operations,
  loadFile,
  store: () => studioStoreObject(store.getView(), store.operations),
};

function HarnessPage() {
  const studio = useStudioStoreOf(store);
  const light = studio.theme === "light";
  return (
    <div
      className={`flex h-dvh w-screen flex-col overflow-hidden font-sans select-none ${
        light ? "bg-[#f5f5f7] text-[#1d1d1f]" : "bg-[#0b0c10] text-[oklch(96.7%_.001_286.375)]"
      }`}
    >
      <StudioEditor
        store={studio}
        onBurn={() => void studio.runBurn()}
        onOpenExport={() => {}}
        empty={<p>no document</p>}
      />
    </div>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <HarnessPage />
  </StrictMode>,
);
