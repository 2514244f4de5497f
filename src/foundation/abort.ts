// Cancelled work in the page: a load or a burn that the user called off ends with this error,
// which callers tell apart from a failure and never report as one.

export class CancelledError extends Error {
  constructor() {
    super("The work was cancelled");
    this.name = "AbortError";
  }
}

export function isCancelled(error: unknown): boolean {
  return error instanceof CancelledError;
}

export function throwIfCancelled(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw new CancelledError();
}

/**
 * The promise's outcome, or a `CancelledError` as soon as the signal fires. What the promise
 * still produces afterwards is dropped: work that cannot be interrupted (a worker that is busy,
 * a decoder with no way to stop it) then ends unseen.
 */
export function untilCancelled<T>(
  promise: Promise<T>,
  signal: AbortSignal | undefined,
): Promise<T> {
  if (!signal) return promise;
  if (signal.aborted) {
    promise.catch(() => {});
    return Promise.reject(new CancelledError());
  }
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => {
      promise.catch(() => {});
      reject(new CancelledError());
    };
    signal.addEventListener("abort", onAbort, { once: true });
    promise.then(
      (value) => {
        signal.removeEventListener("abort", onAbort);
        resolve(value);
      },
      (error: unknown) => {
        signal.removeEventListener("abort", onAbort);
        reject(error);
      },
    );
  });
}
