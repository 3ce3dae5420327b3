// Types of the orvel package.

/**
 * Bytes in: the bytes a typed array or DataView spans (at any offset of its
 * buffer), or a whole ArrayBuffer or SharedArrayBuffer. Every entry point
 * copies them into the module's memory; plain arrays are refused.
 */
export type Bytes = Uint8Array | ArrayBuffer | SharedArrayBuffer | ArrayBufferView;

export interface ReadOptions {
  /** false: the arrays are views of the module's memory, valid until the package's next call (the lazy `tree` is not one). */
  copy?: boolean;
  /** The image pool (the document's `.images` file). */
  images?: Bytes;
  /** The text pool: 16-bit units (a Uint16Array or Int16Array as its units), or its little-endian bytes (the document's `.texts` file). */
  texts?: Uint16Array | Bytes;
}

export type Node =
  | { kind: 'container'; tag: number; children: Node[] }
  | { kind: 'stroke'; tag: 84 | 83; index: number; points?: Float32Array; pressure?: Float32Array; verbs?: Uint8Array }
  | { kind: 'value'; tag: number; type: 'int' | 'float' | 'bytes' | 'none'; value: number | Uint8Array | null; index?: number }
  | { kind: 'rect'; tag: number; rect: number[] }
  | { kind: 'transform'; tag: 49; matrix: number[] }
  | { kind: 'attributes'; tag: 48; int?: number; fraction?: number }
  | { kind: 'image'; tag: number; data: Uint8Array }
  | { kind: 'text'; tag: number; data: Uint8Array }
  | { kind: 'points'; tag: number; points: Float32Array; index?: number };

export interface Document {
  /** Every stroke's points, x and y interleaved. */
  points: Float32Array;
  /** The pressure values of every track (tag 84). */
  pressure: Float32Array;
  /** The verbs of every outline (tag 83). */
  verbs: Uint8Array;
  /** Stroke i is points offsets[i] to offsets[i + 1] (strokes + 1 entries). */
  offsets: Uint32Array;
  /** Stroke i's pressure values, pressureOffsets[i] to pressureOffsets[i + 1]. */
  pressureOffsets: Uint32Array;
  /** Stroke i's verbs, verbOffsets[i] to verbOffsets[i + 1]. */
  verbOffsets: Uint32Array;
  /** Each stroke's tag: 84 (track), 83 (outline), 50 or 67 (bare points). */
  tag: Uint8Array;
  /** Each stroke's container (0 is the body). */
  container: Int32Array;
  /** The draw attributes each stroke is under; given: 1 the integer, 2 the fraction. */
  attributes: { int: Int32Array; fraction: Float32Array; given: Uint8Array };
  /** The transform each stroke is under, a b c d e f per stroke. */
  transform: Float32Array;
  /** Per container: its tag, the container around it (-1 for the body), its own
   * transform (an entry of transforms, -1 for none) and its own draw attributes. */
  containers: Containers;
  /** Per transform entry: its six values (own) and the transform, own first, then those of the
   * containers around it (matrix); ofStroke: each stroke's entry, -1 for none. */
  transforms: { own: Float32Array; matrix?: Float64Array; ofStroke?: Int32Array };
  /** The containers, values, rectangles and sources; strokes by index. */
  tree: Node[];
  /** The page's per-point channels beyond x, y and pressure (time T, tilt OTx/OTy,
   * azimuth OA, elevation OE, width W, ...), one entry per distinct name, kind,
   * units and scale, in the order first met; strokeChannels(doc, i) gives a stroke's. */
  channels: Channel[];
}

/** A channel of a page: stroke i's values are values[offsets[i]] to values[offsets[i + 1] - 1]
 * (none for a stroke without the channel, else one per point); a value means
 * (origin + raw) * scale in units (time T: int32, units 's', scale the tick in
 * seconds, origins the stroke's start in ticks). */
export interface Channel {
  /** 1 to 63 bytes of UTF-8 (InkML's channel names where they apply). */
  name: string;
  kind: 'int32' | 'float32';
  /** At most 31 bytes of UTF-8, '' for none (e.g. 's', 'deg', 'cm'). */
  units: string;
  /** Finite and > 0. */
  scale: number;
  values: Int32Array | Float32Array;
  /** strokes + 1 entries. */
  offsets: Uint32Array;
  /** Per stroke, exact (0 for float32 channels). */
  origins: BigInt64Array;
}

/** A channel as writePage takes it: values as a typed array or numbers; units ''
 * and scale 1 when left out, origins all 0 when left out. */
export interface ChannelInput {
  name: string;
  kind: 'int32' | 'float32';
  units?: string;
  scale?: number;
  values: Int32Array | Float32Array | ArrayLike<number>;
  offsets: Uint32Array | ArrayLike<number>;
  origins?: BigInt64Array | ArrayLike<number | bigint>;
}

/** One stroke's channel, by name in strokeChannels' result; values is a view into the page's. */
export interface StrokeChannel {
  kind: 'int32' | 'float32';
  units: string;
  scale: number;
  origin: bigint;
  values: Int32Array | Float32Array;
}

/** The map of a fitted write: source = scale * point + (tx, ty); every point comes back
 * within step / 2 (step = 2^(exponent - 4), one code step of a point). */
export interface Fit {
  exponent: number;
  scale: number;
  tx: number;
  ty: number;
  step: number;
}

export interface Containers {
  tag: Int32Array;
  parent: Int32Array;
  transform: Int32Array;
  attributeFlags: Uint8Array;
  attributeInt: Int32Array;
  attributeFraction: Float32Array;
}

/** A page as flat arrays, as writePage takes it: points, offsets and tag are
 * needed; without containers every stroke is in the body. */
export interface Page {
  /** x, y pairs from 0 to 4095.9375; with { fit: true }, any finite numbers (real coordinates). */
  points: Float32Array | Float64Array | ArrayLike<number>;
  offsets: Uint32Array;
  tag: Uint8Array;
  pressure?: Float32Array;
  pressureOffsets?: Uint32Array;
  verbs?: Uint8Array;
  verbOffsets?: Uint32Array;
  container?: Int32Array;
  containers?: Containers;
  transforms?: { own: Float32Array };
  /** Per-point channels: each stroke with values in a channel is written as a channel group. */
  channels?: ChannelInput[];
}

export interface WritePageOptions {
  /** Real coordinates in: the library fits a map (a power of two and an offset) that holds
   * them in the document's points, writes it as the body's transform and reports it. */
  fit?: boolean;
}

export type EventName = 'START_TAG' | 'END_TAG' | 'VALUE';

export interface Event {
  event: EventName;
  tag: number;
  type?: 'int' | 'float' | 'bytes' | 'stroke' | 'none';
  value?: number | Uint8Array | null | { points: Float32Array; pressure?: Float32Array; verbs?: Uint8Array };
}

export interface Written {
  data: Uint8Array;
  images: Uint8Array;
  texts: Uint16Array;
}

export class OrvelError extends Error {
  /** The library's own message, when it gave one. */
  libraryMessage: string | null;
  /** The byte offset where the read stopped, or null when it cannot be located. */
  offset: number | null;
  /** What offset is in: the document, or the image pool (records kept there). */
  offsetIn: 'document' | 'images' | null;
  /** events(): the events read before the damage. */
  events?: Event[];
  /** 'images' or 'texts' when the damage is a record outside a pool that was not given: the pool is
   * missing, and the message names it (`NAME.images`, after the `name` option, `document` by default). */
  missingPool?: 'images' | 'texts';
}

/** Loads the WebAssembly module; every other call needs it done. */
export function ready(): Promise<void>;
export function read(bytes: Bytes, options?: ReadOptions): Document;
export function events(bytes: Bytes, options?: ReadOptions): Event[];
export function write(document: Pick<Document, 'tree'> & Partial<Document>): Written;
/** Writes flat arrays (and channels) through the library's bulk page writer; with
 * { fit: true }, real coordinates through the library's fit, the map reported. */
export function writePage(page: Page, options: WritePageOptions & { fit: true }): Written & { fit: Fit };
export function writePage(page: Page, options?: WritePageOptions): Written & { fit?: Fit };
/** Stroke i's channels by name (those it has values in). */
export function strokeChannels(
  page: { channels?: Array<Channel | ChannelInput> },
  stroke: number,
): Record<string, StrokeChannel>;

/** Geometry on a page (the library's OrvelGeometry.h). Lengths in the page's
 * units, or after each stroke's transform with `transformed`. */
export interface GeometryOptions {
  transformed?: boolean;
}
/** A page an operation gives: writePage takes it; `source` is each stroke's input stroke. */
export interface GeometryPage extends Page {
  source: Uint32Array;
  /** The input's channels, carried along: a kept point keeps its values, a point made on a
   * segment gets them interpolated (int32 rounded to the nearest). */
  channels: Channel[];
}
/** Each stroke's box (min x, min y, max x, max y, 4 per stroke) and the page's. */
export function bounds(page: Page, options?: GeometryOptions & { widths?: boolean }): { boxes: Float64Array; page: Float64Array };
export function resample(page: Page, options: { spacing: number } | { count: number }): GeometryPage;
export function simplify(page: Page, epsilon: number): GeometryPage;
export function smooth(page: Page, options?: { amount?: number; passes?: number }): GeometryPage;
export function erase(page: Page, path: ArrayLike<number>, radius: number, options?: GeometryOptions): GeometryPage;
export function hitPoint(page: Page, x: number, y: number, distance: number, options?: GeometryOptions): Uint32Array;
export function hitRect(page: Page, x0: number, y0: number, x1: number, y1: number, options?: GeometryOptions): Uint32Array;
export function hitLasso(page: Page, polygon: ArrayLike<number>, options?: GeometryOptions & { wholly?: boolean }): Uint32Array;
/** The outline of a pen whose width changes: x, y, radius per node (radius 0: a line). */
export function outline(xy: ArrayLike<number>, widths: ArrayLike<number>): Float64Array;

export interface ConvertOptions extends ReadOptions {
  /** The document's name in stat's report and the messages (default 'document'). */
  name?: string;
}
/** The JSON form, as `orvel to-json` writes it. */
export function toJson(bytes: Bytes, options?: ConvertOptions): string;
/** The document and its pools from the JSON form, as `orvel from-json` writes them. */
export function fromJson(text: string): Written;
/** The drawing, as `orvel svg` writes it. */
export function toSvg(bytes: Bytes, options?: ConvertOptions): string;
/** `orvel stat`'s report. */
export function stat(bytes: Bytes, options?: ConvertOptions): string;
/** Whether the document reads whole, and `orvel check`'s line for it ("ok", or what is wrong and where). */
export function check(bytes: Bytes, options?: ConvertOptions): { whole: boolean; line: string };
/** Where the library's lines go (null: kept for takeLines()). */
export function setLineSink(sink: ((line: string) => void) | null): void;
export function takeLines(): string[];
export const TAG_TRACK: 84;
export const TAG_OUTLINE: 83;

/** The strokes completed by one IncrementalReader.read(), laid out as read() lays them out. */
export interface StrokeBatch {
  firstStroke: number;
  points: Float32Array;
  pressure: Float32Array;
  verbs: Uint8Array;
  offsets: Float64Array;
  pressureOffsets: Float64Array;
  verbOffsets: Float64Array;
  tag: Uint8Array;
  container: Int32Array;
  containers: { tag: Int32Array; parent: Int32Array };
}
/** A document, or a stream of documents, read as its bytes arrive. */
export class IncrementalReader {
  constructor(options?: { images?: Bytes; texts?: Bytes | Uint16Array });
  ended: boolean;
  needed: number;
  feed(bytes: Bytes): void;
  finish(): void;
  /** The strokes completed so far; null once a stream has ended between documents. */
  read(): StrokeBatch | null;
  nextDocument(): boolean;
  free(): void;
}
/** Reads a ReadableStream of bytes (a fetch's body) as it arrives. */
export function readStream(
  stream: ReadableStream<Uint8Array>,
  options?: {
    images?: Bytes;
    texts?: Bytes | Uint16Array;
    onBatch?: (batch: StrokeBatch, where: { bytes: number; document: number }) => void;
    onDocument?: (index: number) => void;
  },
): Promise<{ documents: number; bytes: number }>;

declare const orvel: {
  ready: typeof ready;
  read: typeof read;
  events: typeof events;
  write: typeof write;
  writePage: typeof writePage;
  strokeChannels: typeof strokeChannels;
  toJson: typeof toJson;
  fromJson: typeof fromJson;
  toSvg: typeof toSvg;
  stat: typeof stat;
  check: typeof check;
  setLineSink: typeof setLineSink;
  takeLines: typeof takeLines;
  bounds: typeof bounds;
  resample: typeof resample;
  simplify: typeof simplify;
  smooth: typeof smooth;
  erase: typeof erase;
  hitPoint: typeof hitPoint;
  hitRect: typeof hitRect;
  hitLasso: typeof hitLasso;
  outline: typeof outline;
  OrvelError: typeof OrvelError;
  IncrementalReader: typeof IncrementalReader;
  readStream: typeof readStream;
  TAG_TRACK: 84;
  TAG_OUTLINE: 83;
};
export default orvel;
