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

// Characters that change how the text around them is ordered (bidirectional controls) or that
// show nothing (zero-width): in a name anyone may have chosen, they would let two benches look
// the same or a name look like another. The page shows each one as a visible mark instead.
const HiddenCharacters = /[\u00AD\u061C\u180E\u200B-\u200F\u202A-\u202E\u2060-\u2064\u2066-\u2069\uFEFF]/g;

function hiddenMark(character) {
  const code = character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0');
  return `\u27E8U+${code}\u27E9`;
}

// A bench's name as the page writes it, in text and in accessible names: as it is, but with its
// hidden characters made visible ("a\u202Eb" reads "a⟨U+202E⟩b").
export function shownName(name) {
  return String(name).replace(HiddenCharacters, hiddenMark);
}

// A bench's name as an element of its own: shownName in a <bdi>, so that a name written right to
// left keeps to itself and never reorders what stands beside it.
export function nameElement(name) {
  const bdi = document.createElement('bdi');
  bdi.textContent = shownName(name);
  return bdi;
}
