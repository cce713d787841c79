// The live stream from the lab server. The browser's EventSource resumes by itself after a
// dropped connection, sending the last event id so the server replays what was missed; a
// message that does not follow the last one (a gap) makes the page start over with a fresh
// connection, which the server answers with a snapshot of every bench.

const RetryStepsMs = [1000, 2000, 5000];

export class LabStream {
  // state: a LabState; onChange(): something to draw; onConnection(up): the stream's health.
  constructor(url, state, { onChange, onConnection }) {
    this.url = url;
    this.state = state;
    this.onChange = onChange;
    this.onConnection = onConnection;
    this.source = null;
    this.retries = 0;
    this.retryTimer = 0;
    this.up = false;
  }

  open() {
    clearTimeout(this.retryTimer);
    this.retryTimer = 0;
    if (this.source) this.source.close();
    const source = new EventSource(this.url);
    this.source = source;
    source.addEventListener('snapshot', (event) => this.take(source, event, true));
    source.addEventListener('batch', (event) => this.take(source, event, false));
    source.addEventListener('error', () => {
      if (source !== this.source) return;
      this.setUp(false);
      // The browser retries by itself unless the server answered with something other than a
      // stream; then the page tries again, more slowly each time.
      if (source.readyState === EventSource.CLOSED && !this.retryTimer) {
        const delay = RetryStepsMs[Math.min(this.retries, RetryStepsMs.length - 1)];
        ++this.retries;
        this.retryTimer = setTimeout(() => this.open(), delay);
      }
    });
  }

  // A fresh connection without a last event id: the server sends a snapshot.
  restart() {
    this.setUp(false);
    this.open();
  }

  take(source, event, snapshot) {
    if (source !== this.source) return;
    let message;
    try {
      message = JSON.parse(event.data);
    } catch {
      this.restart();
      return;
    }
    const now = Date.now();
    if (snapshot) {
      this.state.applySnapshot(message, now);
    } else {
      // A replay or a live batch: it must carry this server's id and the next number.
      const server = String(event.lastEventId || '').split('.')[0];
      if (server !== this.state.server || !this.state.follows(message.seq)) {
        this.restart();
        return;
      }
      this.state.applyBatch(message, now);
    }
    this.retries = 0;
    this.setUp(true);
    this.onChange();
  }

  setUp(up) {
    if (up === this.up) return;
    this.up = up;
    this.onConnection(up);
  }
}
