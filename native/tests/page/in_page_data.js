// Navigations, frames, pop-ups and links to in-page data, and a frame that clicks a download link
// of its own: none of them may write a file.
var pdf = "data:application/pdf;base64,JVBERi0xLjQK";
var octets = URL.createObjectURL(
  new Blob([new Uint8Array([1, 2, 3])], { type: "application/octet-stream" }),
);
var frame = function (src, sandbox) {
  var element = document.createElement("iframe");
  if (sandbox !== undefined) element.setAttribute("sandbox", sandbox);
  element.src = src;
  document.body.appendChild(element);
};
frame("data:application/octet-stream;base64,AAEC");
frame(octets);
var link = document.createElement("a");
link.href = "data:application/octet-stream,plain-link";
document.body.appendChild(link);
link.click();
// A frame that clicks a download link of its own.
var inner = document.createElement("iframe");
inner.setAttribute("sandbox", "allow-scripts allow-downloads");
inner.srcdoc =
  "<a id=l download=frame.bin href='data:application/octet-stream,frame'>x</a><script>document.getElementById('l').click()</script>";
document.body.appendChild(inner);
window.open(pdf, "_blank");
setTimeout(function () {
  location.href = pdf;
}, 300);
setTimeout(function () {
  report("data-done", { href: location.href });
}, 3000);
