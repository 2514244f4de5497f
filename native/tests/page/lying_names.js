// Two saves under a name longer than a file name may be, and one that hides its real end
// behind a right-to-left override.
/* global save */
save(options.longName, 100, 1);
save(options.longName, 100, 2);
save("invoice_\u202Efdp.exe", 100, 3);
