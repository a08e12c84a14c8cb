// Linked into horde.js ahead of the game (--pre-js): the player's files on the browser's storage.
// Before main runs, IndexedDB is mounted at the data folder (IDBFS) and its files are read in, so
// the World finds settings.json and progress.json where it looks (app/WebPage.cpp names the same
// folder). After each write the game calls hordePlayerFiles.sync(), which stores the folder back;
// writes that land while a store is under way are taken by one more store after it. A failure
// (no IndexedDB in a private window, a full quota) is kept for the game to warn about once; the
// game plays on, and nothing else is lost.
var hordePlayerFiles = {
  folder: '/player',
  storing: false,
  again: false,
  problem: null,
  mounted: false,

  fail(what, error) {
    if (this.problem === null) this.problem = `${what}: ${(error && error.message) || error}`;
  },

  sync() {
    if (!this.mounted) return;
    if (this.storing) {
      this.again = true;
      return;
    }
    this.storing = true;
    FS.syncfs(false, (error) => {
      this.storing = false;
      if (error) this.fail('the browser storage did not take the player files', error);
      if (this.again) {
        this.again = false;
        this.sync();
      }
    });
  },

  // The first problem, once: the game logs it as a warning.
  takeProblem() {
    const problem = this.problem;
    if (problem !== null) this.problem = '';
    return problem || null;
  },
};

Module['preRun'] = [].concat(Module['preRun'] || [], () => {
  const files = hordePlayerFiles;
  FS.mkdir(files.folder);
  try {
    FS.mount(IDBFS, {}, files.folder);
  } catch (error) {
    files.fail('the browser storage could not be opened; settings and progress are not kept', error);
    return;
  }
  addRunDependency('horde-player-files');
  FS.syncfs(true, (error) => {
    if (error) files.fail('the browser storage could not be read; settings and progress are not kept', error);
    else files.mounted = true;
    removeRunDependency('horde-player-files');
  });
});
