// Runtime functions the self-built SDL needs but does not pull in by itself: its audio resumes
// the page's sound on the first touch, and it calls back into the game through dynCall.
mergeInto(LibraryManager.library, {
  tessera_web_runtime__deps: ['$autoResumeAudioContext', '$dynCall'],
  tessera_web_runtime: function() {},
});
