// The page's words in its two languages. Spanish unless the browser's first preferred language
// is English, as the windows choose.

const Spanish = {
  lang: 'es',
  decimal: ',',
  title: 'Laboratorio',
  views: 'Vistas',
  status: { online: 'en línea', stale: 'sin lecturas', offline: 'desconectado' },
  reconnecting: 'Reconectando...',
  noBenches: 'Todavía no publica ningún puesto.',
  benchesLabel: 'Puestos',
  gridView: 'Puestos',
  tableView: 'Tabla',
  labCsv: 'Descargar todo (lab.csv)',
  labCsvHint:
    'Cada lectura de cada puesto, en el orden en que llegaron. Pasa pronto del millón de filas ' +
    'que abre una hoja de cálculo.',
  labCsvThin: 'Una lectura por segundo (para hoja de cálculo)',
  labCsvThinHint:
    'De cada entrada de cada puesto, la primera lectura de cada segundo: un archivo que una ' +
    'hoja de cálculo abre entero.',
  benchCsv: 'Descargar sus lecturas (CSV)',
  benchCsvHint: 'Todas las lecturas de este puesto, como las guarda su propio registro.',
  benchCsvThin: 'Sus lecturas, una por segundo (para hoja de cálculo)',
  benchCsvThinHint: 'De cada entrada de este puesto, la primera lectura de cada segundo.',
  filesFailing:
    'No se pueden guardar las lecturas en el disco (¿está lleno?). Se siguen viendo aquí y se ' +
    'guardan en cuanto el disco lo permita.',
  filesUnsaved: (n) =>
    `${n} lecturas de esta sesión no quedaron guardadas en el disco (faltan en los CSV); ` +
    'se vieron aquí.',
  back: 'Volver',
  resetZoom: 'Ver toda la sesión',
  trendLabel: (bench) => `Lecturas de ${bench}`,
  trendHint: 'Arrastre sobre el gráfico para ampliar.',
  loading: 'Cargando...',
  trendFailed: 'No se pudo cargar la tendencia.',
  unknownBench: 'Ese puesto no existe.',
  lastReading: 'Última lectura',
  noReading: 'sin lecturas aún',
  unit: 'voltios',
  columns: { bench: 'Puesto', status: 'Estado', input: 'Entrada', volts: 'Voltios', time: 'Hora' },
  tableCaption: 'Última lectura de cada entrada de cada puesto',
  statusChange: (bench, status) => `${bench}: ${status}`,
  manyChanges: (n) => `${n} puestos cambiaron de estado`,
  ignored: 'Mensajes ignorados',
  counts: {
    badTopics: 'temas no válidos',
    badPayloads: 'contenidos no válidos',
    oversized: 'demasiado largos',
    duplicates: 'repetidos',
    ignoredBenches: 'puestos de más',
    ahead: 'con hora adelantada',
    outOfOrder: 'fuera de orden (guardados)',
  },
  readingCaption: 'Voltios',
  sparkLabel: (bench) => `${bench}: últimos 10 minutos`,
};

const English = {
  lang: 'en',
  decimal: '.',
  title: 'Lab',
  views: 'Views',
  status: { online: 'online', stale: 'no readings', offline: 'disconnected' },
  reconnecting: 'Reconnecting...',
  noBenches: 'No bench publishes yet.',
  benchesLabel: 'Benches',
  gridView: 'Benches',
  tableView: 'Table',
  labCsv: 'Download all (lab.csv)',
  labCsvHint:
    'Every reading of every bench, in the order they came. It soon passes the million rows a ' +
    'spreadsheet opens.',
  labCsvThin: 'One reading a second (for a spreadsheet)',
  labCsvThinHint:
    'Of each input of each bench, the first reading of every second: a file a spreadsheet ' +
    'opens whole.',
  benchCsv: 'Download its readings (CSV)',
  benchCsvHint: "Every reading of this bench, as its own record keeps them.",
  benchCsvThin: 'Its readings, one a second (for a spreadsheet)',
  benchCsvThinHint: 'Of each input of this bench, the first reading of every second.',
  filesFailing:
    'The readings cannot be saved to the disk (is it full?). They still show here and are ' +
    'saved as soon as the disk allows.',
  filesUnsaved: (n) =>
    `${n} readings of this session were not saved to the disk (the CSVs lack them); they ` +
    'showed here.',
  back: 'Back',
  resetZoom: 'Show the whole session',
  trendLabel: (bench) => `Readings of ${bench}`,
  trendHint: 'Drag over the chart to zoom in.',
  loading: 'Loading...',
  trendFailed: 'The trend could not be loaded.',
  unknownBench: 'There is no such bench.',
  lastReading: 'Last reading',
  noReading: 'no readings yet',
  unit: 'volts',
  columns: { bench: 'Bench', status: 'Status', input: 'Input', volts: 'Volts', time: 'Time' },
  tableCaption: 'Last reading of every input of every bench',
  statusChange: (bench, status) => `${bench}: ${status}`,
  manyChanges: (n) => `${n} benches changed status`,
  ignored: 'Ignored messages',
  counts: {
    badTopics: 'bad topics',
    badPayloads: 'bad payloads',
    oversized: 'oversized',
    duplicates: 'duplicates',
    ignoredBenches: 'benches over the limit',
    ahead: 'dated ahead',
    outOfOrder: 'out of order (kept)',
  },
  readingCaption: 'Volts',
  sparkLabel: (bench) => `${bench}: last 10 minutes`,
};

// languages: navigator.languages (or a list like it).
export function chooseTexts(languages) {
  const first = (languages && languages.length ? String(languages[0]) : '').toLowerCase();
  return first === 'en' || first.startsWith('en-') ? English : Spanish;
}
