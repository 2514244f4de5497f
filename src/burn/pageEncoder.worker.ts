// Encodes page rasters away from the page's script thread, so the next page renders meanwhile.
import { encodePage } from "./pageEncoding";

export interface EncodeRequest {
  id: number;
  pixels: ArrayBuffer;
  width: number;
  height: number;
}

export type EncodeReply =
  { id: number; data: Uint8Array; width: number; height: number } | { id: number; error: string };

const scope = self as unknown as Worker;

self.onmessage = async (event: MessageEvent<EncodeRequest | { start: true }>) => {
  if ("start" in event.data) {
    scope.postMessage({ started: true });
    return;
  }
  const { id, pixels, width, height } = event.data;
  try {
    const page = await encodePage(new Uint8Array(pixels), width, height);
    const reply: EncodeReply = { id, ...page };
    scope.postMessage(reply, [page.data.buffer as ArrayBuffer]);
  } catch (error) {
    const reply: EncodeReply = { id, error: String(error) };
    scope.postMessage(reply);
  }
};
