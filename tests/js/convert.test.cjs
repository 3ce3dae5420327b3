// The package's conversions (convert/ in the module): the tool's text and
// bytes for its fixture, round trips of random documents through the JSON
// form, damaged and deeply nested input.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { packageDir, repo, smallDocument, randomDocument } = require('./support.cjs');

const orvel = require(path.join(packageDir, 'index.cjs'));

test.before(() => orvel.ready());

const golden = (name) => fs.readFileSync(path.join(repo, 'tests/tools/golden', name), 'utf8');

test('the tool\'s fixture: its bytes from the JSON form, and its JSON form, SVG, stat and check', () => {
  const small = smallDocument();
  const fixture = fs.readFileSync(path.join(repo, 'tests/tools/fixtures/small.json'), 'utf8');
  const written = orvel.fromJson(fixture);
  assert.deepEqual(written.data, small.data);
  assert.deepEqual(written.images, small.images);
  assert.deepEqual(new Uint8Array(written.texts.buffer), small.texts);
  const options = { images: small.images, texts: small.texts, name: 'small.orvel' };
  assert.equal(orvel.toJson(small.data, options), golden('to_json_small.json'));
  assert.equal(orvel.toSvg(small.data, options), golden('svg_small.svg'));
  assert.equal(orvel.stat(small.data, options), golden('stat_small.txt'));
  assert.deepEqual(orvel.check(small.data, options), { whole: true, line: 'ok' });
});

test('random documents: the JSON form gives the same bytes back, and converts again to the same text', () => {
  for (let seed = 1; seed <= 150; ++seed) {
    const written = orvel.write(randomDocument(seed));
    const text = orvel.toJson(written.data, written);
    const back = orvel.fromJson(text);
    assert.deepEqual(back.data, written.data, `seed ${seed}: document`);
    assert.deepEqual(back.images, written.images, `seed ${seed}: image pool`);
    assert.deepEqual(back.texts, written.texts, `seed ${seed}: text pool`);
    assert.equal(orvel.toJson(back.data, back), text, `seed ${seed}: text`);
    assert.equal(orvel.check(written.data, written).whole, true, `seed ${seed}: check`);
    assert.match(orvel.toSvg(written.data, written), /^<\?xml[^]*<\/svg>\n$/, `seed ${seed}: svg`);
  }
});

test('damaged documents: check says where, the conversions throw with the offset', () => {
  const cases = [
    { doc: Uint8Array.of(1, 0), line: 'error at byte 0 (0x0000): version check error', offset: 0 },
    { doc: Uint8Array.of(0, 5, 0x64, 0xac, 0x02), offset: 1 },
  ];
  for (const c of cases) {
    const checked = orvel.check(c.doc);
    assert.equal(checked.whole, false);
    if (c.line) assert.equal(checked.line, c.line);
    for (const f of [orvel.toJson, orvel.toSvg, orvel.stat]) {
      assert.throws(
        () => f(c.doc),
        (e) => e instanceof orvel.OrvelError && e.offset === c.offset && /^damaged document: /.test(e.message),
      );
    }
  }
  assert.throws(() => orvel.fromJson('{"format": "orvel-json", "version": 1, "body": [{"tag": 10'), /not the JSON form/);
  assert.throws(() => orvel.fromJson(42), TypeError);
});

test('nesting deeper than the module converts is refused, and the module goes on', () => {
  const nested = (depth) => {
    let tree = [{ kind: 'value', tag: 100, type: 'int', value: 5 }];
    for (let i = 0; i < depth; ++i) tree = [{ kind: 'container', tag: 10, children: tree }];
    return orvel.write({ tree });
  };
  const jsonNested = (depth) =>
    `{"format": "orvel-json", "version": 1, "body": [${'{"tag": 10, "children": ['.repeat(depth)}` +
    `{"tag": 100, "int": 5}${']}'.repeat(depth)}]}`;
  const deepest = nested(1000);
  const text = orvel.toJson(deepest.data, deepest);
  assert.deepEqual(orvel.fromJson(text).data, deepest.data);
  assert.deepEqual(orvel.fromJson(jsonNested(1000)).data, deepest.data);
  for (const depth of [1001, 6000, 100000]) {
    const w = nested(depth);
    for (const f of [orvel.toJson, orvel.toSvg, orvel.stat, orvel.check]) {
      assert.throws(() => f(w.data, w), new RegExp(`containers nest ${depth} levels deep; the module converts at most 1000`));
    }
    assert.throws(() => orvel.fromJson(jsonNested(depth)), new RegExp(`containers nest ${depth} levels deep`));
  }
  const module = orvel.__moduleForTests();
  const small = smallDocument();
  assert.equal(orvel.check(small.data, small).whole, true);
  assert.equal(orvel.__moduleForTests(), module, 'no module was replaced');
});

test('a pool not given is missing: svg draws the ink with placeholders, and errors name the pool', () => {
  const sample = orvel.fromJson(fs.readFileSync(path.join(repo, 'examples/sample.json'), 'utf8'));
  const svg = orvel.toSvg(sample.data, { name: 'sample.orvel' });
  assert.match(svg, /class="image-missing"/);
  assert.match(svg, /image missing: sample\.orvel\.images/);
  assert.match(svg, /\[text missing: sample\.orvel\.texts\]/);
  assert.match(svg, /class="track"|<path/);
  // Given, the pools are drawn as before.
  const whole = orvel.toSvg(sample.data, { name: 'sample.orvel', images: sample.images, texts: sample.texts });
  assert.doesNotMatch(whole, /missing/);
  for (const [what, run, name] of [
    ['read', () => orvel.read(sample.data), 'document.images'],
    ['stat', () => orvel.stat(sample.data, { name: 'sample.orvel', texts: sample.texts }), 'sample.orvel.images'],
    ['toJson', () => orvel.toJson(sample.data, { texts: sample.texts }), 'document.images'],
  ]) {
    assert.throws(run, (e) => {
      assert.ok(e instanceof orvel.OrvelError, what);
      assert.equal(e.missingPool, 'images', what);
      assert.ok(e.message.includes(`the image pool ${name} is missing`), `${what}: ${e.message}`);
      return true;
    });
  }
  assert.match(orvel.check(sample.data, { name: 'sample.orvel', texts: sample.texts }).line,
    /the image pool sample\.orvel\.images is missing/);
  // A pool given but too short is damage, not a missing pool.
  assert.throws(() => orvel.read(sample.data, { images: new Uint8Array(2), texts: sample.texts }), (e) => {
    assert.equal(e.missingPool, undefined);
    assert.doesNotMatch(e.message, /missing/);
    return true;
  });
});

test('a record refused for what it names is placed at its tag byte by every entry point, as check places it', () => {
  const doc = (hexBody) => {
    const body = hexBody.split(' ').map((h) => parseInt(h, 16));
    return Uint8Array.from([0, body.length, ...body]);
  };
  // The tool's sample with its image pool missing: 616, the image source's tag byte.
  const sample = orvel.fromJson(fs.readFileSync(path.join(repo, 'examples/sample.json'), 'utf8'));
  const cases = [
    [sample.data, { texts: sample.texts }, 616],
    [doc('44 04 00 00 00 00 45 00 05'), {}, 8],
    [doc('44 04 00 00 00 00 39 03 45 00 05'), {}, 10],
    [doc('44 04 00 00 00 00 46 01 02'), {}, 8],
    [doc('37 00 05'), {}, 2],
    [doc('39 02 30 00'), {}, 4],
    [doc('39 03 7F 00 05'), {}, 4],
  ];
  for (const [data, pools, offset] of cases) {
    assert.match(orvel.check(data, pools).line, new RegExp(`^error at byte ${offset} `));
    // Where the record refused is a source of a pool not given, svg draws
    // the page with a placeholder there instead of failing.
    let missingPool;
    try {
      orvel.read(data, pools);
    } catch (e) {
      missingPool = e.missingPool;
    }
    if (missingPool) assert.match(orvel.toSvg(data, pools), /<svg /, `toSvg at ${offset}`);
    for (const name of ['read', 'events', 'toJson', 'toSvg', 'stat']) {
      if (name === 'toSvg' && missingPool) continue;
      assert.throws(
        () => orvel[name](data, pools),
        (e) => e instanceof orvel.OrvelError && e.offset === offset && e.offsetIn === 'document',
        `${name} at ${offset}`,
      );
    }
  }
});

test('the JSON form gives each float the native tool\'s shortest text, just above powers of two too', () => {
  // The texts of std::to_chars (the native tool's); the module finds them by a search.
  const cases = [
    [0xec800000, '-1.2379401e+27'], // -2^90
    [0x0f800000, '1.2621775e-29'], // 2^-96
    [0x6b000000, '1.5474251e+26'], // 2^87
    [0x6b000001, '1.5474252e+26'],
    [0x5f000000, '9.223372e+18'], // 2^63
    [0x7f7fffff, '3.4028235e+38'],
    [0x00000001, '1e-45'],
    [0x3dcccccd, '0.1'],
  ];
  const floatOf = (bits) => new Float32Array(Uint32Array.of(bits).buffer)[0];
  const children = cases.map(([bits]) => ({ kind: 'value', tag: 112, type: 'float', value: floatOf(bits) }));
  const json = orvel.toJson(orvel.write({ tree: [{ kind: 'container', tag: 57, children }] }).data);
  const texts = [...json.matchAll(/"float": ([^}\s]+)\}/g)].map((m) => m[1]);
  assert.deepEqual(texts, cases.map(([, text]) => text));
});
