// CommonJS (Node): the .wasm beside this file, read from disk.
const orvel = makeOrvel(createOrvelModule, async () =>
  require('fs').readFileSync(require('path').join(__dirname, 'orvel.wasm')),
);
module.exports = orvel;
module.exports.default = orvel;
