// A sandboxed frame of no origin that runs `options.frameScript`.
var frame = document.createElement("iframe");
frame.setAttribute("sandbox", "allow-scripts");
frame.srcdoc = "<script>" + options.frameScript + "</script>";
document.body.appendChild(frame);
