// Numbers and times as the page writes them.

// Volts with one decimal and the language's separator, as the windows' readouts write them:
// "36,0 V". A value that is not a number reads "--".
export function voltsText(volts, decimal, unit = 'V') {
  let number = '--';
  if (Number.isFinite(volts)) {
    number = volts.toFixed(1);
    // A small negative value rounds to zero: no sign on it.
    if (number === '-0.0') number = '0.0';
    number = number.replace('.', decimal);
  }
  return unit ? `${number} ${unit}` : number;
}

// The clock time of a reading as its bench recorded it ("2026-12-18T10:00:00.100+01:00" reads
// "10:00:00"): the teacher compares it with the bench's own screen and record.
export function clockText(recordTime) {
  const match = /T(\d\d:\d\d:\d\d)/.exec(recordTime || '');
  return match ? match[1] : '';
}

// Bench names in the order a person expects: "bench2" before "bench10".
const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });
export function compareNames(a, b) {
  return collator.compare(a, b) || (a < b ? -1 : a > b ? 1 : 0);
}

// The fixed order of a bench's inputs.
const InputOrder = ['A0', 'A1', 'A2', 'A3', 'reading'];
export function compareInputs(a, b) {
  const ia = InputOrder.indexOf(a);
  const ib = InputOrder.indexOf(b);
  return (ia < 0 ? 99 : ia) - (ib < 0 ? 99 : ib) || (a < b ? -1 : a > b ? 1 : 0);
}
