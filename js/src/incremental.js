// Documents that arrive in pieces: orvel.IncrementalReader and
// orvel.readStream, over the module's incremental reader
// (wasm/src/incremental_read.cpp). Assembled before core.js, which hands it
// its call() and the failure of a damaged document.

const INCREMENTAL_NEED_INPUT = 10; // include/OrvelIncremental.h
const INCREMENTAL_DOCUMENT_END = 11;
const INCREMENTAL_END_OF_STREAM = 12;

function makeIncremental(call, failed) {
  // A reader on the module instance it was made on: one that trapped (and
  // was replaced) has lost it.
  class IncrementalReader {
    // options: { images, texts }, the pools of the documents to come.
    constructor(options) {
      const images = bytesOf(options && options.images, 'images');
      const texts = unitsOf(options && options.texts);
      this.handle = call((m) => {
        this.module = m;
        const h = m.incrementalNew();
        const views = m.incrementalPoolsInput(h, images.length, texts.length);
        views.images.set(images);
        views.texts.set(texts);
        m.incrementalSetPools(h, images.length, texts.length);
        return h;
      });
      this.ended = false;
      this.needed = 1;
    }

    on(fn) {
      return call((m) => {
        if (m !== this.module || this.handle === null) {
          throw new OrvelError('orvel: this IncrementalReader is freed, or its module was replaced');
        }
        return fn(m);
      });
    }

    // The next bytes of the input (copied into the module).
    feed(bytes) {
      const b = bytesOf(bytes, 'the bytes');
      this.on((m) => {
        m.incrementalInput(this.handle, b.length).set(b);
        m.incrementalFeed(this.handle, b.length);
      });
    }

    // No more input comes: a document cut short is then damaged.
    finish() {
      this.on((m) => m.incrementalFinish(this.handle));
    }

    // The strokes completed by what was fed (null once a stream has ended
    // where a further document would begin): { firstStroke, points, pressure,
    // verbs, offsets, pressureOffsets, verbOffsets, tag, container,
    // containers: { tag, parent } }, the arrays as read() gives them for the
    // whole document. `ended` tells when the document is over; `needed` how
    // many bytes at least the record under way still lacks. A damaged
    // document throws OrvelError with its offset.
    read() {
      const r = this.on((m) => m.incrementalRead(this.handle));
      if (r.status === INCREMENTAL_END_OF_STREAM) return null;
      if (r.status !== INCREMENTAL_NEED_INPUT && r.status !== INCREMENTAL_DOCUMENT_END) {
        throw failed({ status: r.status, message: r.message, offset: r.offset, offsetInImages: r.offsetInImages });
      }
      this.ended = r.status === INCREMENTAL_DOCUMENT_END;
      this.needed = r.needed;
      return {
        firstStroke: r.firstStroke,
        points: r.points,
        pressure: r.pressure,
        verbs: r.verbs,
        offsets: r.offsets,
        pressureOffsets: r.pressureOffsets,
        verbOffsets: r.verbOffsets,
        tag: r.tag,
        container: r.container,
        containers: { tag: r.containerTag, parent: r.containerParent },
      };
    }

    // After the end of a document: the next one of a stream begins; false at
    // the end of the stream (after finish(), with no byte left).
    nextDocument() {
      const r = this.on((m) => m.incrementalNextDocument(this.handle));
      if (r !== 0 && r !== INCREMENTAL_END_OF_STREAM) throw new OrvelError('orvel: the document has not ended');
      this.ended = false;
      return r === 0;
    }

    free() {
      if (this.handle === null) return;
      const h = this.handle;
      this.handle = null;
      call((m) => {
        if (m === this.module) m.incrementalFree(h);
      });
    }
  }

  // Reads a ReadableStream of bytes (a fetch's body) as it arrives (options:
  // { images, texts, onBatch, onDocument }): every
  // batch of completed strokes goes to onBatch(batch, { bytes, document })
  // at once, every document's end to onDocument(index). Resolves with the
  // count of documents and bytes once the stream has ended; rejects with
  // OrvelError for a damaged or cut document.
  async function readStream(stream, options) {
    const onBatch = (options && options.onBatch) || (() => {});
    const onDocument = (options && options.onDocument) || (() => {});
    const source = stream.getReader();
    const reader = new IncrementalReader(options);
    let bytes = 0;
    let documents = 0;
    try {
      for (;;) {
        const batch = reader.read();
        if (batch === null) break; // the stream ended where a document would begin
        if (batch.tag.length > 0) onBatch(batch, { bytes, document: documents });
        if (reader.ended) {
          onDocument(documents++);
          if (!reader.nextDocument()) break;
          continue;
        }
        const { done, value } = await source.read();
        if (done) {
          reader.finish();
        } else {
          reader.feed(value);
          bytes += value.length;
        }
      }
      return { documents, bytes };
    } finally {
      reader.free();
      source.releaseLock();
    }
  }

  return { IncrementalReader, readStream };
}
