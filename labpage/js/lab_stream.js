// The live stream from the lab server. The browser's EventSource resumes by itself after a
// dropped connection, sending the last event id so the server replays what was missed; a
// message that does not follow the last one (a gap) makes the page start over with a fresh
// connection, which the server answers with a snapshot of every bench.
//
// A connection can also stay open and say nothing (a frozen server, a path that died without
// closing): the browser never notices. The server pings every page and says how often; a stream
// silent for SilentPings of them is taken as lost and made again, resuming where it was.

const RetryStepsMs = [1000, 2000, 5000];
// The server's ping interval until its first ping says otherwise.
const DefaultPingMs = 15000;
const ShortestPingMs = 100;
const SilentPings = 2;
// A big snapshot on a slow link arrives as one event: each silence in a row gives the next
// connection twice as long, up to this many doublings.
const MostSilenceDoublings = 5;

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
    this.lastId = null;
    this.pingMs = DefaultPingMs;
    this.lastHeard = 0;
    this.silences = 0;
    this.silenceTimer = 0;
  }

  // resumeAfter: the last event id taken, for the server to send only what came after it.
  open(resumeAfter = null) {
    clearTimeout(this.retryTimer);
    this.retryTimer = 0;
    if (this.source) this.source.close();
    const url = resumeAfter ? `${this.url}?last=${encodeURIComponent(resumeAfter)}` : this.url;
    const source = new EventSource(url);
    this.source = source;
    source.addEventListener('snapshot', (event) => this.take(source, event, true));
    source.addEventListener('batch', (event) => this.take(source, event, false));
    source.addEventListener('ping', (event) => this.ping(source, event));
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
    this.lastHeard = performance.now();
    this.watchSilence();
  }

  // A fresh connection without a last event id: the server sends a snapshot.
  restart() {
    this.setUp(false);
    this.lastId = null;
    this.open();
  }

  take(source, event, snapshot) {
    if (source !== this.source) return;
    this.heard();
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
    this.lastId = event.lastEventId || null;
    this.retries = 0;
    this.setUp(true);
    this.onChange();
  }

  // {"every": ms}: how often the server pings.
  ping(source, event) {
    if (source !== this.source) return;
    this.heard();
    let every = DefaultPingMs;
    try {
      every = Number(JSON.parse(event.data).every);
    } catch {
      // A ping is a ping whatever it says.
    }
    if (Number.isFinite(every) && every >= ShortestPingMs && every <= DefaultPingMs && every !== this.pingMs) {
      this.pingMs = every;
      this.watchSilence();
    }
  }

  heard() {
    this.lastHeard = performance.now();
    this.silences = 0;
  }

  watchSilence() {
    clearInterval(this.silenceTimer);
    this.silenceTimer = setInterval(() => this.checkSilence(), this.pingMs / 2);
  }

  checkSilence() {
    const bound = SilentPings * this.pingMs * 2 ** Math.min(this.silences, MostSilenceDoublings);
    if (performance.now() - this.lastHeard <= bound) return;
    ++this.silences;
    this.setUp(false);
    this.open(this.lastId);
  }

  setUp(up) {
    if (up === this.up) return;
    this.up = up;
    this.onConnection(up);
  }
}
