// Under Node.js (the build's headless runs, for tests): GULPO_NODE_DATA names a real folder,
// mounted at /node-data, so a data folder there outlives the run and native programs can read it.
if (typeof process === 'object' && process.versions && process.versions.node && process.env.GULPO_NODE_DATA) {
  Module['preRun'] = [].concat(Module['preRun'] || [], function () {
    FS.mkdir('/node-data');
    FS.mount(NODEFS, { root: process.env.GULPO_NODE_DATA }, '/node-data');
  });
}
