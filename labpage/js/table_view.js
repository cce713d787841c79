// The table: every bench and input with its status, volts and time, sortable by any column;
// for reading rather than looking, and for screen readers.

import { clockText, compareInputs, compareNames, nameElement, voltsText } from './format.js';
import { Dirty } from './lab_state.js';

const Columns = ['bench', 'status', 'input', 'volts', 'time'];
const StatusOrder = { online: 0, stale: 1, offline: 2 };
// Sorting by a column whose values move re-orders at most this often, so rows stay put to read.
const ResortMs = 1000;

function rowKey(name, input) {
  return `${name}\u0000${input}`;
}

export class TableView {
  constructor(root, texts) {
    this.texts = texts;
    this.sort = { column: 'bench', descending: false };
    const table = document.createElement('table');
    table.className = 'lab-table';
    const caption = document.createElement('caption');
    caption.textContent = texts.tableCaption;
    const head = document.createElement('thead');
    const headRow = document.createElement('tr');
    this.headers = new Map();
    for (const column of Columns) {
      const th = document.createElement('th');
      th.scope = 'col';
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = texts.columns[column];
      button.addEventListener('click', () => this.sortBy(column));
      th.append(button);
      headRow.append(th);
      this.headers.set(column, th);
    }
    head.append(headRow);
    this.body = document.createElement('tbody');
    table.append(caption, head, this.body);
    root.append(table);
    this.rows = new Map();
    this.orderDirty = true;
    this.sortedAt = 0;
    this.showSort();
  }

  sortBy(column) {
    if (this.sort.column === column) this.sort.descending = !this.sort.descending;
    else this.sort = { column, descending: false };
    this.orderDirty = true;
    this.showSort();
    this.onChange();
  }

  showSort() {
    for (const [column, th] of this.headers) {
      if (column === this.sort.column)
        th.setAttribute('aria-sort', this.sort.descending ? 'descending' : 'ascending');
      else th.removeAttribute('aria-sort');
    }
  }

  invalidate() {
    this.orderDirty = true;
    this.all = true;
  }

  onChange() {}

  render(state, dirty, nowMs) {
    const wanted = new Set();
    let moved = false;
    for (const bench of state.benches.values()) {
      for (const input of bench.inputs) {
        const key = rowKey(bench.name, input);
        wanted.add(key);
        if (!this.rows.has(key)) {
          const tr = document.createElement('tr');
          const cells = {};
          for (const column of Columns) {
            const cell = document.createElement(column === 'bench' ? 'th' : 'td');
            if (column === 'bench') cell.scope = 'row';
            cells[column] = cell;
            tr.append(cell);
          }
          cells.bench.append(nameElement(bench.name));
          cells.input.textContent = input;
          const row = { tr, cells, bench, input };
          this.rows.set(key, row);
          this.fill(row);
          this.orderDirty = true;
        }
      }
    }
    for (const [key, row] of this.rows) {
      if (!wanted.has(key)) {
        row.tr.remove();
        this.rows.delete(key);
      }
    }
    const all = this.all;
    this.all = false;
    for (const row of this.rows.values()) {
      const bench = state.benches.get(row.bench.name);
      row.bench = bench;
      if (all || (dirty.has(bench) && bench.dirty & (Dirty.Status | Dirty.Values))) {
        this.fill(row);
        moved = true;
      }
    }
    const movingColumn = this.sort.column !== 'bench' && this.sort.column !== 'input';
    if (this.orderDirty || (moved && movingColumn && nowMs - this.sortedAt >= ResortMs)) {
      this.orderDirty = false;
      this.sortedAt = nowMs;
      const rows = [...this.rows.values()].sort((a, b) => this.compare(a, b));
      this.body.replaceChildren(...rows.map((r) => r.tr));
    }
  }

  fill(row) {
    const texts = this.texts;
    const last = row.bench.last[row.input];
    row.cells.status.textContent = texts.status[row.bench.status] || row.bench.status;
    row.cells.volts.textContent = last ? voltsText(last.volts, texts.decimal) : '';
    row.cells.time.textContent = last ? clockText(last.time) : '';
  }

  compare(a, b) {
    const by = (x, y) => compareNames(x.bench.name, y.bench.name) || compareInputs(x.input, y.input);
    const la = a.bench.last[a.input];
    const lb = b.bench.last[b.input];
    let c = 0;
    switch (this.sort.column) {
      case 'status':
        c = (StatusOrder[a.bench.status] ?? 3) - (StatusOrder[b.bench.status] ?? 3);
        break;
      case 'input':
        c = compareInputs(a.input, b.input);
        break;
      case 'volts':
        c = (la ? la.volts : -Infinity) - (lb ? lb.volts : -Infinity);
        break;
      case 'time':
        c = (la ? la.ms : 0) - (lb ? lb.ms : 0);
        break;
      default:
        break;
    }
    if (Number.isNaN(c)) c = 0;
    c = c || by(a, b);
    return this.sort.descending ? -c : c;
  }
}
