// Command names and file names with a NUL or a lone surrogate, and a huge command name.
/* global time, save */
time("nul", "plugin:velmora-native|is_available\u0000", {});
time("surrogate", "plugin:velmora-native|is_available\uD800", {});
time("huge", "plugin:velmora-native|" + "x".repeat(100 * 1024 * 1024), {});
save("a\u0000b.pdf", 100, 1);
save("lone\uD800.pdf", 100, 2);
