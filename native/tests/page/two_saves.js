// Three saves in one tick, two of them under the same name.
/* global save */
var first = save("sanitized_a.pdf", 300000, 3);
var second = save("sanitized_a.pdf", 200000, 5);
var third = save("Velmora_Certificate.json", 1000, 9);
report("urls", { first: first, second: second, third: third });
