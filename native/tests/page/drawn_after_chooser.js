// Reports where the "Browse Files" button is, then, once the document is open with its three
// boxes, where the canvas and each box are drawn.
var rect = function (element) {
  var r = element.getBoundingClientRect();
  return {
    x: Math.round(r.left),
    y: Math.round(r.top),
    w: Math.round(r.width),
    h: Math.round(r.height),
  };
};
var finding = setInterval(function () {
  var button = [].slice.call(document.querySelectorAll("button, label")).filter(function (e) {
    return /Browse Files/.test(e.textContent);
  })[0];
  if (!button) return;
  clearInterval(finding);
  var r = rect(button);
  report("browse", { x: r.x + Math.round(r.w / 2), y: r.y + Math.round(r.h / 2) });
}, 250);
var wait = setInterval(function () {
  var boxes = document.querySelectorAll("[data-box-id]");
  var canvas = document.querySelector("canvas");
  if (
    boxes.length < 3 ||
    !canvas ||
    document.body.innerText.indexOf("3 of 3 suggestions active") < 0
  )
    return;
  clearInterval(wait);
  setTimeout(function () {
    report("drawn", {
      canvas: rect(canvas),
      boxes: [].slice.call(document.querySelectorAll("[data-box-id]")).map(rect),
    });
  }, 1500);
}, 250);
