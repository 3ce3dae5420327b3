// Geometry on a page of flat arrays (the shape writePage takes and read
// gives), through the module's geometry (wasm/src/geometry_calls.cpp, the
// library's OrvelGeometry.h): boxes, resampling, simplification, smoothing,
// erasing and hit tests. Concatenated after core.js (scripts/assemble.mjs).

const GEOMETRY_TRANSFORMED = 1;
const GEOMETRY_WIDTHS = 2;

function makeGeometry(call) {
  const flagsOf = (options) =>
    (options && options.transformed ? GEOMETRY_TRANSFORMED : 0) | (options && options.widths ? GEOMETRY_WIDTHS : 0);

  // Runs fn(module, bytes) with the page laid out in the geometry arena.
  function onPage(page, fn) {
    const layout = pageLayout(page);
    const r = call((m) => {
      fillArena(m.geometryArena(layout.bytes), layout);
      return fn(m, layout.bytes);
    });
    if (r.status !== 0) throw new OrvelError(`orvel: ${r.message}`);
    return r;
  }

  // A result page: the operation's arrays and channels (the input's, carried
  // along), with the input's containers and transforms.
  function pageOf(input, r) {
    return {
      points: r.points,
      pressure: r.pressure,
      verbs: r.verbs,
      offsets: r.offsets,
      pressureOffsets: r.pressureOffsets,
      verbOffsets: r.verbOffsets,
      tag: r.tag,
      container: r.container,
      containers: input.containers,
      transforms: input.transforms,
      source: r.source,
      channels: r.channels.map(channelOf),
    };
  }

  const number = (v, what) => {
    if (typeof v !== 'number') throw new TypeError(`orvel: ${what} must be a number`);
    return v;
  };
  const coordinates = (v, what) => {
    if (!(v instanceof Float64Array) && !Array.isArray(v)) throw new TypeError(`orvel: ${what} must be x, y numbers`);
    return Array.from(v);
  };

  return {
    bounds(page, options) {
      const r = onPage(page, (m, bytes) => m.geometryBounds(bytes, flagsOf(options)));
      return { boxes: r.boxes, page: r.page };
    },
    resample(page, options) {
      const spacing = options && options.spacing;
      const count = options && options.count;
      if ((spacing === undefined) === (count === undefined)) {
        throw new TypeError('orvel: resample takes one of { spacing } and { count }');
      }
      const r = onPage(page, (m, bytes) =>
        spacing !== undefined
          ? m.geometryPage(0, bytes, number(spacing, 'spacing'), 0, undefined)
          : m.geometryPage(1, bytes, number(count, 'count'), 0, undefined),
      );
      return pageOf(page, r);
    },
    simplify(page, epsilon) {
      return pageOf(page, onPage(page, (m, bytes) => m.geometryPage(2, bytes, number(epsilon, 'epsilon'), 0, undefined)));
    },
    smooth(page, options) {
      const amount = options && options.amount !== undefined ? options.amount : 0.5;
      const passes = options && options.passes !== undefined ? options.passes : 1;
      return pageOf(
        page,
        onPage(page, (m, bytes) => m.geometryPage(3, bytes, number(amount, 'amount'), number(passes, 'passes'), undefined)),
      );
    },
    erase(page, path, radius, options) {
      const xy = coordinates(path, 'path');
      return pageOf(
        page,
        onPage(page, (m, bytes) => m.geometryPage(4, bytes, number(radius, 'radius'), flagsOf(options) & 1, xy)),
      );
    },
    hitPoint(page, x, y, distance, options) {
      return onPage(page, (m, bytes) =>
        m.geometryHit(0, bytes, number(x, 'x'), number(y, 'y'), number(distance, 'distance'), 0, flagsOf(options) & 1, undefined),
      ).strokes;
    },
    hitRect(page, x0, y0, x1, y1, options) {
      return onPage(page, (m, bytes) =>
        m.geometryHit(1, bytes, number(x0, 'x0'), number(y0, 'y0'), number(x1, 'x1'), number(y1, 'y1'), flagsOf(options) & 1, undefined),
      ).strokes;
    },
    // The outline of a pen whose width changes from point to point: x, y and
    // radius per node (a line to the point, or an arc of that radius).
    outline(xy, widths) {
      const r = call((m) => m.geometryOutline(coordinates(xy, 'xy'), Array.from(widths)));
      if (r.status !== 0) throw new OrvelError(`orvel: ${r.message}`);
      return r.nodes;
    },
    hitLasso(page, polygon, options) {
      const xy = coordinates(polygon, 'polygon');
      const wholly = options && options.wholly ? 1 : 0;
      return onPage(page, (m, bytes) => m.geometryHit(2, bytes, wholly, 0, 0, 0, flagsOf(options) & 1, xy)).strokes;
    },
  };
}
