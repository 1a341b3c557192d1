// Shows the picture of the layer being edited: a file path from the plug-in,
// or a file name next to the page.
function update_image_path(path) {
  var source = path.charAt(0) === '/' ? 'file://' + path.split('/').map(encodeURIComponent).join('/') : path;
  source += '?v=' + Date.now();
  var images = document.querySelectorAll('img.layer');
  for (var i = 0; i < images.length; i++) images[i].src = source;
}
