// A JavaScript library for the browser build's link: SDL2's audio calls these two helpers of
// emscripten's, which emcc adds by itself only for its own SDL2 port (without them the page stays
// black at the first sound). autoResumeAudioContext also starts the sound at the first touch.
DEFAULT_LIBRARY_FUNCS_TO_INCLUDE.push('$autoResumeAudioContext', '$dynCall');
