// The real parts of a lab for the page's tests: a Mosquitto of the test's own on a free
// loopback port, meterlab, and benches played by boardsim with meterlog --publish. Each part
// is waited for by the lines it prints, never by a fixed time; everything started is ended by
// stopAll().

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const BinDir = process.env.METERS_BIN_DIR;
const Mosquitto = process.env.MOSQUITTO || '/usr/sbin/mosquitto';
// Generous: a loaded machine may take a while to start a process.
const StartTimeoutMs = 30000;

export function tempDir(t, label) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `lab-page-${label}-`));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A child process whose output is kept, with a way to wait for a line.
export class Child {
  constructor(program, args, env = {}) {
    this.name = path.basename(program);
    this.output = '';
    this.waiters = [];
    this.process = spawn(program, args, {
      env: { ...process.env, ...env },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    this.exited = new Promise((resolve) => {
      this.process.on('exit', (code, signal) => {
        this.exitCode = code;
        this.exitSignal = signal;
        resolve();
        this.check();
      });
    });
    this.process.on('error', (error) => {
      this.output += `\n[${error.message}]\n`;
      this.check();
    });
    for (const stream of [this.process.stdout, this.process.stderr]) {
      stream.setEncoding('utf8');
      stream.on('data', (text) => {
        this.output += text;
        this.check();
      });
    }
  }

  running() {
    return this.process.exitCode === null && this.process.signalCode === null;
  }

  check() {
    for (const waiter of [...this.waiters]) {
      const match = waiter.pattern.exec(this.output.slice(waiter.from));
      if (match || !this.running()) {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        clearTimeout(waiter.timer);
        if (match) waiter.resolve(match);
        else waiter.reject(new Error(`${this.name} ended before /${waiter.pattern.source}/:\n${this.output}`));
      }
    }
  }

  // Resolves with the first match of pattern in what the process printed from `from` on.
  waitFor(pattern, from = 0, timeoutMs = StartTimeoutMs) {
    return new Promise((resolve, reject) => {
      const waiter = { pattern, from, resolve, reject };
      waiter.timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        reject(new Error(`${this.name} did not print /${pattern.source}/:\n${this.output}`));
      }, timeoutMs);
      this.waiters.push(waiter);
      this.check();
    });
  }

  async stop(signal = 'SIGTERM') {
    if (this.running()) this.process.kill(signal);
    await this.exited;
  }
}

export class Lab {
  constructor(t, label) {
    this.t = t;
    this.dir = tempDir(t, label);
    this.children = [];
    t.after(() => this.stopAll());
  }

  track(child) {
    this.children.push(child);
    return child;
  }

  async stopAll() {
    await Promise.all(this.children.map((c) => c.stop('SIGKILL')));
  }

  async startBroker() {
    this.brokerPort = await freePort();
    let config =
      'log_dest stderr\nlog_type error\nlog_type warning\nlog_type notice\nlog_type information\n' +
      'allow_anonymous true\nmax_inflight_messages 0\nmax_queued_messages 0\n' +
      `persistence true\npersistence_location ${this.dir}/\n` +
      `listener ${this.brokerPort} 127.0.0.1\n`;
    // The broker drops root for its own user, who cannot read the test's folder.
    if (process.getuid && process.getuid() === 0) config += 'user root\n';
    const file = path.join(this.dir, 'mosquitto.conf');
    fs.writeFileSync(file, config);
    this.broker = this.track(new Child(Mosquitto, ['-c', file]));
    await this.broker.waitFor(/ running/);
  }

  // meterlab on the test's broker; its page port is any free one the first time, the same one
  // after a restart, so that the open page finds it again. env: variables of its own.
  async startMeterlab(env = {}) {
    const listen = `127.0.0.1:${this.pagePort || 0}`;
    const stateHome = path.join(this.dir, 'state');
    fs.mkdirSync(stateHome, { recursive: true, mode: 0o700 });
    this.meterlab = this.track(
      new Child(
        path.join(BinDir, 'meterlab'),
        ['--broker', `mqtt://127.0.0.1:${this.brokerPort}/lab`, '--listen', listen],
        { XDG_STATE_HOME: stateHome, ...env },
      ),
    );
    const match = await this.meterlab.waitFor(/lab page: http:\/\/\S+:(\d+)\//);
    this.pagePort = Number(match[1]);
    this.url = `http://127.0.0.1:${this.pagePort}/`;
    return this.url;
  }

  // A bench: a simulated board and meterlog publishing its readings as `name`, recording them to
  // its own file. single: one input as the one-channel window polls it (topic "reading").
  async startBench(name, { single = false, boardOptions = [] } = {}) {
    const board = this.track(new Child(path.join(BinDir, 'boardsim'), boardOptions));
    const devicePath = (await board.waitFor(/^(\S+)\n/))[1];
    const record = path.join(this.dir, `record-${this.children.length}.csv`);
    const args = ['--device', devicePath, '--output', record];
    if (single) args.push('--single');
    args.push('--publish', `mqtt://127.0.0.1:${this.brokerPort}/lab/${name}`);
    const logger = this.track(new Child(path.join(BinDir, 'meterlog'), args));
    // The first reading is in the record once its line and the header are there.
    await waitForFile(logger, record, (text) => text.split('\n').length > 2);
    return { name, board, logger, record, single };
  }
}

async function waitForFile(child, file, ready) {
  const deadline = Date.now() + StartTimeoutMs;
  for (;;) {
    let text = '';
    try {
      text = fs.readFileSync(file, 'utf8');
    } catch {
      // Not there yet.
    }
    if (ready(text)) return;
    if (!child.running() || Date.now() > deadline)
      throw new Error(`${child.name} wrote no reading to ${file}:\n${child.output}`);
    // Looked at again shortly: a condition polled, not a time waited.
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The last reading of each input in a record: {input: volts}, the one-channel input as "reading".
export function lastRecorded(record) {
  const last = {};
  for (const line of fs.readFileSync(record, 'utf8').split('\n').slice(1)) {
    const [time, input, , volts] = line.split(',');
    if (time && volts !== undefined) last[input || 'reading'] = Number(volts);
  }
  return last;
}
