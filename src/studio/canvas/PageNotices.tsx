interface PageNoticesProps {
  slowPage: number | null;
  pageCount: number;
  notice: string | null;
  /** Why the page's text could not be read, so that the user looks for themselves. */
  readingNotice?: string | null;
  /** That the photo on display is smaller than the file, scaled down to fit the canvas limits. */
  scaledNotice?: string | null;
  isBurned: boolean;
}

/**
 * What is said over the page: a page still drawing, one drawn with parts left out, a photo
 * scaled down, a burn.
 */
export function PageNotices({
  slowPage,
  pageCount,
  notice,
  readingNotice,
  scaledNotice,
  isBurned,
}: PageNoticesProps) {
  return (
    <>
      {slowPage !== null && (
        <div
          role="status"
          className="pointer-events-none absolute top-3 left-3 rounded-full bg-slate-900/80 px-3 py-1 text-[11px] font-semibold text-white shadow-md backdrop-blur-sm"
        >
          Still drawing page {slowPage} of {pageCount}…
        </div>
      )}
      {(notice || readingNotice || scaledNotice) && (
        <div className="pointer-events-none absolute right-3 bottom-3 left-3 flex flex-col gap-2">
          {readingNotice && (
            <div
              role="note"
              data-testid="unread-notice"
              className="rounded-lg bg-amber-100/95 px-3 py-2 text-[12px] leading-snug font-medium text-amber-950 shadow-md ring-1 ring-amber-400/60"
            >
              {readingNotice}
            </div>
          )}
          {notice && (
            <div
              role="note"
              data-testid="undrawn-notice"
              className="rounded-lg bg-amber-100/95 px-3 py-2 text-[12px] leading-snug font-medium text-amber-950 shadow-md ring-1 ring-amber-400/60"
            >
              {notice}
            </div>
          )}
          {scaledNotice && (
            <div
              role="note"
              data-testid="scaled-notice"
              className="rounded-lg bg-amber-100/95 px-3 py-2 text-[12px] leading-snug font-medium text-amber-950 shadow-md ring-1 ring-amber-400/60"
            >
              {scaledNotice}
            </div>
          )}
        </div>
      )}
      {isBurned && (
        <div className="pointer-events-none absolute top-3 right-3 rounded-full bg-emerald-700/90 px-3 py-1 text-[11px] font-semibold text-white shadow-md backdrop-blur-sm">
          ✓ Cryptographically Burned (Safe)
        </div>
      )}
    </>
  );
}
