// The page's own save: an object URL of its bytes and a download link that its code clicks,
// as the front end does. `save(name, size, seed)`; several may go in one tick.
/* exported save */
var save = function (name, size, seed) {
  var bytes = new Uint8Array(size);
  for (var i = 0; i < size; i++) bytes[i] = (i * 7 + seed) % 251;
  var url = URL.createObjectURL(new Blob([bytes], { type: "application/pdf" }));
  var link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  return url;
};
