// The page's side of one of its workers, each a module
// (workers/unpack_worker.js, pack_worker.js): each request is a promise of
// its answer, {id, ...} or {id, error}, and a long one may send {id,
// progress} before it. Stopping the worker is the one way to end a request
// that looks for no cancel; a new worker then takes its place.

export class WorkerRequests {
  constructor(url) {
    this.url = url;
    this.requests = 0;
    this.waiting = new Map(); // id -> {resolve, reject, onProgress}
    this.start();
  }

  start() {
    this.worker = new Worker(this.url, { type: 'module' });
    this.worker.onmessage = ({ data }) => {
      const request = this.waiting.get(data.id);
      if (!request) return;
      if ('progress' in data) return request.onProgress?.(data.progress);
      this.waiting.delete(data.id);
      if (data.error) request.reject(new Error(data.error));
      else request.resolve(data);
    };
    this.worker.onerror = (event) => {
      event.preventDefault();
      for (const request of this.waiting.values()) request.reject(new Error(event.message || 'the tool stopped'));
      this.waiting.clear();
    };
  }

  // Sends a request; returns {id, answer}: the promise of the answer, and
  // the id by which it is cancelled.
  send(request, onProgress) {
    const id = ++this.requests;
    const answer = new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject, onProgress }));
    this.worker.postMessage({ id, ...request });
    return { id, answer };
  }

  ask(request) {
    return this.send(request).answer;
  }

  // A request sent with its progress, and how to cancel it: {answer, cancel}.
  job(request, onProgress) {
    const { id, answer } = this.send(request, onProgress);
    return { answer, cancel: () => this.worker.postMessage({ kind: 'cancel', id }) };
  }

  // Ends whatever the worker is doing: every request waiting is refused, and
  // a new worker is started.
  restart() {
    this.worker.terminate();
    for (const request of this.waiting.values()) request.reject(new Error('cancelled'));
    this.waiting.clear();
    this.start();
  }
}
