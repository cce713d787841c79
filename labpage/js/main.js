// The lab page: the stream feeds the state; one animation frame draws what changed in the view
// on screen (the grid, a bench or the table), never once per message.

import { BenchView } from './bench_view.js';
import { shownName } from './format.js';
import { GridView, benchHash } from './grid_view.js';
import { LabState } from './lab_state.js';
import { LabStream } from './lab_stream.js';
import { TableView } from './table_view.js';
import { chooseTexts } from './texts.js';
import { forgetDials } from './gauge_view.js';

// Status changes told at once; more at the same moment are told as their number.
const MaxToldChanges = 5;

class LabPage {
  constructor() {
    const texts = chooseTexts(navigator.languages);
    this.texts = texts;
    document.documentElement.lang = texts.lang;
    document.title = texts.title;
    this.state = new LabState();
    this.frame = 0;
    this.view = null;

    const $ = (id) => document.getElementById(id);
    $('title').textContent = texts.title;
    $('nav-grid').textContent = texts.gridView;
    $('nav-table').textContent = texts.tableView;
    $('nav-lab-csv').textContent = texts.labCsv;
    $('nav-lab-csv').title = texts.labCsvHint;
    $('nav-lab-csv-thin').textContent = texts.labCsvThin;
    $('nav-lab-csv-thin').title = texts.labCsvThinHint;
    document.querySelector('nav').setAttribute('aria-label', texts.views);
    this.banner = $('banner');
    this.banner.textContent = texts.reconnecting;
    this.filesBanner = $('files-banner');
    this.announcer = $('announcer');
    this.counts = $('counts');
    this.gridRoot = $('grid-view');
    this.benchRoot = $('bench-view');
    this.tableRoot = $('table-view');

    this.grid = new GridView(this.gridRoot, texts, (name) => {
      location.hash = benchHash(name);
    });
    this.grid.onVisible = () => this.schedule();
    this.bench = new BenchView(this.benchRoot, texts, () => this.backToGrid());
    this.table = new TableView(this.tableRoot, texts);
    this.table.onChange = () => this.schedule();

    window.addEventListener('hashchange', () => this.route());
    window.addEventListener('resize', () => {
      forgetDials();
      this.grid.invalidate();
      this.schedule();
    });
    document.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && this.view === 'bench') this.backToGrid();
    });
    // The sparklines slide with the clock even when no reading comes.
    setInterval(() => this.schedule(), 2000);

    this.stream = new LabStream('/stream', this.state, {
      onChange: () => this.schedule(),
      onConnection: (up) => {
        this.banner.hidden = up;
      },
    });
    this.route();
    this.stream.open();
  }

  // Back on the grid, the keyboard is where it left: on the bench's tile.
  backToGrid() {
    this.focusBench = this.view === 'bench' ? this.bench.name : null;
    location.hash = '#/';
  }

  route() {
    const hash = location.hash;
    let view = 'grid';
    let name = null;
    if (hash.startsWith('#/bench/')) {
      view = 'bench';
      try {
        name = decodeURIComponent(hash.slice('#/bench/'.length));
      } catch {
        view = 'grid';
      }
    } else if (hash === '#/table') {
      view = 'table';
    }
    this.gridRoot.hidden = view !== 'grid';
    this.benchRoot.hidden = view !== 'bench';
    this.tableRoot.hidden = view !== 'table';
    document.getElementById('nav-grid').setAttribute('aria-current', String(view === 'grid'));
    document.getElementById('nav-table').setAttribute('aria-current', String(view === 'table'));
    if (view === 'bench') {
      if (this.bench.name !== name) this.bench.show(name, this.state);
    } else {
      this.bench.hide();
    }
    if (view === 'grid') {
      this.grid.invalidate();
      const tile = [...document.querySelectorAll('.tile')].find((t) => t.dataset.bench === this.focusBench);
      const link = tile?.querySelector('.tile-name');
      if (link) link.focus();
      this.focusBench = null;
    }
    if (view === 'table') this.table.invalidate();
    this.view = view;
    this.schedule();
  }

  schedule() {
    if (!this.frame) this.frame = requestAnimationFrame(() => this.draw());
  }

  draw() {
    this.frame = 0;
    const state = this.state;
    const now = state.serverNow(Date.now());
    const dirty = state.takeDirty();
    if (this.view === 'grid') this.grid.render(state, dirty, now);
    else if (this.view === 'table') this.table.render(state, dirty, now);
    else if (this.view === 'bench') this.bench.render(state, dirty, now);
    // The grid keeps what it did not draw; the others start over when shown.
    for (const bench of dirty) bench.dirty = 0;
    if (state.countsDirty) {
      state.countsDirty = false;
      this.showCounts();
    }
    if (state.filesDirty) {
      state.filesDirty = false;
      this.showFiles();
    }
    this.announce(state.takeStatusChanges());
  }

  announce(changes) {
    if (!changes.length) return;
    const texts = this.texts;
    const said =
      changes.length > MaxToldChanges
        ? texts.manyChanges(changes.length)
        : changes.map((c) => texts.statusChange(shownName(c.name), texts.status[c.status] || c.status)).join('. ');
    this.announcer.textContent = said;
  }

  // While the disk refuses the session's files, and for good once readings are missing from them.
  showFiles() {
    const files = this.state.files;
    const said = files.failing ? this.texts.filesFailing : files.unsaved > 0 ? this.texts.filesUnsaved(files.unsaved) : '';
    if (this.filesBanner.textContent !== said) this.filesBanner.textContent = said;
    this.filesBanner.hidden = said === '';
  }

  showCounts() {
    const texts = this.texts;
    const parts = Object.keys(texts.counts).map((key) => `${texts.counts[key]} ${this.state.ignored[key] || 0}`);
    this.counts.textContent = `${texts.ignored}: ${parts.join(' · ')}`;
  }
}

new LabPage();
