import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vite";
import { VitePWA } from "vite-plugin-pwa";
import { pdfFontData } from "./scripts/pdfFontData.ts";

export default defineConfig({
  plugins: [
    react(),
    tailwindcss(),
    pdfFontData(),
    VitePWA({
      injectRegister: "script",
      registerType: "autoUpdate",
      includeAssets: ["favicon.png", "favicon.ico", "apple-touch-icon.png"],
      manifest: {
        name: "Velmora Studio",
        short_name: "Velmora",
        description: "100% On-Device Document & Photo Sanitizer with Zero Cloud Transmission",
        start_url: "/",
        display: "standalone",
        background_color: "#0b0c10",
        theme_color: "#0b0c10",
        lang: "en",
        scope: "/",
        orientation: "any",
        icons: [
          { src: "pwa-192x192.png", sizes: "192x192", type: "image/png" },
          { src: "pwa-512x512.png", sizes: "512x512", type: "image/png", purpose: "any maskable" },
        ],
      },
      workbox: {
        // The .bin files are the packed data pdf.js reads for CJK text, standard fonts and the
        // JPEG 2000, JBIG2 and colour decoders.
        globPatterns: ["**/*.{js,mjs,css,html,png,ico,woff2,bin}"],
        // The PDF worker and the HEIC decoder are well over the default 2 MiB budget's half.
        maximumFileSizeToCacheInBytes: 4 * 1024 * 1024,
        skipWaiting: true,
        clientsClaim: true,
        cleanupOutdatedCaches: true,
        navigateFallback: "index.html",
        runtimeCaching: [
          {
            urlPattern: ({ request }) => request.destination === "image",
            handler: "CacheFirst",
            method: "GET",
            options: {
              cacheName: "images-cache",
              expiration: { maxEntries: 50, maxAgeSeconds: 2_592_000 },
            },
          },
        ],
      },
    }),
  ],
  // pdf.js, its worker and the HEIC decoder are large by nature and load only when needed.
  build: { outDir: "dist", emptyOutDir: true, chunkSizeWarningLimit: 1600 },
  server: { host: "127.0.0.1" },
  preview: { host: "127.0.0.1" },
});
