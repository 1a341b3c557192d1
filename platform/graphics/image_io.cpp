#include "platform/graphics/image_io.h"

#include <cairo.h>
#include <gif_lib.h>
#include <librsvg/rsvg.h>

// libjpeg's header needs these declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

#include "platform/foundation/file_manager.h"

namespace gfx {

namespace {

// A few bytes can declare any size: a picture above this many pixels is
// refused before its pixels take memory.
constexpr std::uint64_t kMaxReadPixels = 64ull << 20;

bool withinPixelBudget(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= Bitmap::kMaxSide && height <= Bitmap::kMaxSide &&
         width * height <= kMaxReadPixels;
}

// ---- PNG (through Cairo's codec) ----

struct ReadCursor {
  const Bytes* bytes;
  std::size_t offset = 0;
};

cairo_status_t readChunk(void* closure, unsigned char* data, unsigned int length) {
  auto* cursor = static_cast<ReadCursor*>(closure);
  if (cursor->bytes->size() - cursor->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, cursor->bytes->data() + cursor->offset, length);
  cursor->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeChunk(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<Bytes*>(closure)->insert(static_cast<Bytes*>(closure)->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

std::optional<Bitmap> bitmapFromSurface(cairo_surface_t* surface) {
  cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return std::nullopt;
  cairo_surface_flush(surface);
  int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  Bitmap bitmap(width, height);
  if (bitmap.isEmpty() || !data) return std::nullopt;
  // RGB24 leaves the top byte undefined: such pixels are opaque.
  std::uint32_t opaque = format == CAIRO_FORMAT_RGB24 ? 0xff000000u : 0;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    std::uint32_t* out = bitmap.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) out[x] = row[x] | opaque;
  }
  return bitmap;
}

std::uint32_t bigEndian32(const Bytes& bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
         bytes[at + 3];
}

std::optional<Bitmap> readPNG(const Bytes& bytes) {
  // The header chunk comes first; its size is checked before the codec
  // makes a surface of it.
  if (bytes.size() < 24 || std::string_view(reinterpret_cast<const char*>(bytes.data()) + 12, 4) != "IHDR" ||
      !withinPixelBudget(bigEndian32(bytes, 16), bigEndian32(bytes, 20)))
    return std::nullopt;
  ReadCursor cursor{&bytes};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readChunk, &cursor);
  std::optional<Bitmap> bitmap;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) bitmap = bitmapFromSurface(surface);
  cairo_surface_destroy(surface);
  return bitmap;
}

// ---- JPEG (libjpeg) ----

// Rows handed to the encoder per call: the most it takes in at once
// (two rows of 8 × 8 blocks).
constexpr std::size_t kJpegBand = 16;

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
// A warning means corrupt or truncated data, which libjpeg would otherwise
// fill in with grey: such a file is refused, never half shown.
void jpegWarning(j_common_ptr info, int level) {
  if (level < 0) jpegFail(info);
}

// Everything that outlives a jump is made before setjmp, so the jump skips
// no destructor. Rows are kept as they are decoded and the picture is made
// once all have come: what a truncated file costs is what its data held,
// not what its header declared.
bool decodeJPEG(const Bytes& bytes, Bitmap& bitmap, std::vector<unsigned char>& row,
                std::vector<std::uint32_t>& pixels) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegFail;
  error.manager.emit_message = jpegWarning;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  if (!withinPixelBudget(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3 || info.output_width > 32767 || info.output_height > 32767) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  const std::size_t width = info.output_width, total = width * info.output_height;
  row.resize(width * 3);
  while (info.output_scanline < info.output_height) {
    unsigned char* rows[] = {row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) {
      jpeg_destroy_decompress(&info);
      return false;
    }
    const std::size_t at = pixels.size();
    if (pixels.capacity() < at + width) pixels.reserve(std::min(total, std::max(at + width, 2 * pixels.capacity())));
    pixels.resize(at + width);
    for (std::size_t x = 0; x < width; ++x)
      pixels[at + x] =
          0xff000000u | std::uint32_t(row[3 * x]) << 16 | std::uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2];
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  bitmap = Bitmap(static_cast<int>(width), static_cast<int>(total / std::max<std::size_t>(width, 1)));
  if (bitmap.isEmpty() || pixels.size() != total) return false;
  std::copy(pixels.begin(), pixels.end(), bitmap.data());
  return true;
}

// The encoder writes straight into the answer's bytes, grown by doubling,
// rather than into a buffer of its own copied out at the end.
struct ByteSink {
  jpeg_destination_mgr manager;
  Bytes* out;
};

void sinkInit(j_compress_ptr info) {
  auto* sink = reinterpret_cast<ByteSink*>(info->dest);
  sink->out->resize(std::max<std::size_t>(sink->out->capacity(), 16 << 10));
  sink->manager.next_output_byte = sink->out->data();
  sink->manager.free_in_buffer = sink->out->size();
}

// Called when every byte given is written.
boolean sinkGrow(j_compress_ptr info) {
  auto* sink = reinterpret_cast<ByteSink*>(info->dest);
  const std::size_t used = sink->out->size();
  bool grown = true;
  try {
    sink->out->resize(2 * used);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  if (!grown) jpegFail(reinterpret_cast<j_common_ptr>(info));
  sink->manager.next_output_byte = sink->out->data() + used;
  sink->manager.free_in_buffer = sink->out->size() - used;
  return TRUE;
}

void sinkTerm(j_compress_ptr info) {
  auto* sink = reinterpret_cast<ByteSink*>(info->dest);
  sink->out->resize(sink->out->size() - sink->manager.free_in_buffer);
}

// Rows go to the encoder as the bitmap holds them (the pixel words' bytes
// are blue, green, red, alpha in memory), a band at a time; a row with any
// pixel not opaque is first laid over white into `rows`.
bool encodeJPEGInto(const Bitmap& bitmap, int quality, bool opaque, std::vector<std::uint32_t>& rows, ByteSink& sink) {
  jpeg_compress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegFail;
  error.manager.emit_message = jpegWarning;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  sink.manager.init_destination = sinkInit;
  sink.manager.empty_output_buffer = sinkGrow;
  sink.manager.term_destination = sinkTerm;
  info.dest = &sink.manager;
  info.image_width = static_cast<JDIMENSION>(bitmap.width());
  info.image_height = static_cast<JDIMENSION>(bitmap.height());
  info.input_components = 4;
  info.in_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const auto width = static_cast<std::size_t>(bitmap.width());
  const std::size_t band = rows.size() / width;
  JSAMPROW pointers[kJpegBand];
  while (info.next_scanline < info.image_height) {
    const JDIMENSION count = std::min<JDIMENSION>(JDIMENSION(band), info.image_height - info.next_scanline);
    for (JDIMENSION i = 0; i < count; ++i) {
      const std::uint32_t* pixels = bitmap.data() + (info.next_scanline + i) * width;
      std::uint32_t common = 0xff000000u;  // the alpha bits every pixel of the row has
      if (!opaque)
        for (std::size_t x = 0; x < width; ++x) common &= pixels[x];
      if (common != 0xff000000u) {
        // Premultiplied components over white are c + (255 − alpha).
        std::uint32_t* over = rows.data() + i * width;
        std::transform(pixels, pixels + width, over, [](std::uint32_t p) {
          std::uint32_t cover = 255 - (p >> 24);
          auto on = [&](int shift) { return std::min<std::uint32_t>(255, ((p >> shift) & 0xff) + cover) << shift; };
          return 0xff000000u | on(16) | on(8) | on(0);
        });
        pixels = over;
      }
      pointers[i] = reinterpret_cast<JSAMPROW>(const_cast<std::uint32_t*>(pixels));
    }
    jpeg_write_scanlines(&info, pointers, count);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

std::optional<Bitmap> readJPEG(const Bytes& bytes) {
  Bitmap bitmap;
  std::vector<unsigned char> row;
  std::vector<std::uint32_t> pixels;
  if (!decodeJPEG(bytes, bitmap, row, pixels) || bitmap.isEmpty()) return std::nullopt;
  return bitmap;
}

// ---- GIF (giflib): the first frame, as a still picture ----

int readGIFBytes(GifFileType* gif, GifByteType* out, int length) {
  auto* cursor = static_cast<ReadCursor*>(gif->UserData);
  std::size_t n = std::min(static_cast<std::size_t>(std::max(length, 0)), cursor->bytes->size() - cursor->offset);
  std::memcpy(out, cursor->bytes->data() + cursor->offset, n);
  cursor->offset += n;
  return static_cast<int>(n);
}

// Reads records up to the first frame and decodes it alone, onto the
// logical screen. The frame's rows are kept as they come and the picture is
// made only once all have come: what a truncated frame costs is what its
// data held, not what its header declared.
std::optional<Bitmap> firstGIFFrame(GifFileType* gif) {
  if (!withinPixelBudget(static_cast<std::uint64_t>(std::max(gif->SWidth, 0)),
                         static_cast<std::uint64_t>(std::max(gif->SHeight, 0))))
    return std::nullopt;
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return std::nullopt;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return std::nullopt;
      // A graphic control block: flags, delay (2), transparent index.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) transparent = (block[1] & 1) ? block[4] : -1;
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return std::nullopt;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return std::nullopt;  // the end, and no frame
    if (DGifGetImageDesc(gif) == GIF_ERROR) return std::nullopt;
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colors || !colors->Colors || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0 ||
        frame.Left > gif->SWidth - frame.Width || frame.Top > gif->SHeight - frame.Height)
      return std::nullopt;
    // Rows in the order they come: interlaced frames send rows 0, 4, 2
    // and 1 onwards, 8, 8, 4 and 2 apart.
    std::vector<int> order;
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (frame.Interlace ? 4 : 1); ++pass)
      for (int y = frame.Interlace ? kStart[pass] : 0; y < frame.Height; y += frame.Interlace ? kStep[pass] : 1)
        order.push_back(y);
    const auto width = static_cast<std::size_t>(frame.Width);
    std::vector<GifPixelType> rows;
    for (std::size_t i = 0; i < order.size(); ++i) {
      rows.resize((i + 1) * width);
      if (DGifGetLine(gif, rows.data() + i * width, frame.Width) == GIF_ERROR) return std::nullopt;
    }
    Bitmap bitmap(gif->SWidth, gif->SHeight);
    for (std::size_t i = 0; i < order.size(); ++i) {
      const GifPixelType* row = rows.data() + i * width;
      std::uint32_t* out = bitmap.data() + static_cast<std::size_t>(frame.Top + order[i]) * bitmap.width() + frame.Left;
      for (std::size_t x = 0; x < width; ++x) {
        // The transparent index, and an index past the map, show nothing.
        if (row[x] == transparent || row[x] >= colors->ColorCount) continue;
        const GifColorType& c = colors->Colors[row[x]];
        out[x] = 0xff000000u | std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
      }
    }
    return bitmap;
  }
}

std::optional<Bitmap> readGIF(const Bytes& bytes) {
  ReadCursor cursor{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&cursor, readGIFBytes, &error);
  if (!gif) return std::nullopt;
  std::optional<Bitmap> bitmap = firstGIFFrame(gif);
  DGifCloseFile(gif, &error);
  return bitmap;
}

// ---- SVG (librsvg) ----

RsvgHandle* openSVG(const Bytes& bytes) {
  if (sniffImageFormat(bytes) != ImageFormat::SVG) return nullptr;
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error);
  if (error) g_error_free(error);
  return handle;
}

}  // namespace

ImageFormat sniffImageFormat(const Bytes& bytes) {
  static constexpr unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= 8 && std::equal(std::begin(png), std::end(png), bytes.begin())) return ImageFormat::PNG;
  if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) return ImageFormat::JPEG;
  if (bytes.size() >= 6 && (std::equal(bytes.begin(), bytes.begin() + 6, "GIF87a") ||
                            std::equal(bytes.begin(), bytes.begin() + 6, "GIF89a")))
    return ImageFormat::GIF;
  std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 4096));
  if (head.find("<svg") != std::string_view::npos) return ImageFormat::SVG;
  return ImageFormat::Unknown;
}

std::optional<Bitmap> readImageData(const Bytes& bytes) {
  switch (sniffImageFormat(bytes)) {
    case ImageFormat::PNG: return readPNG(bytes);
    case ImageFormat::JPEG: return readJPEG(bytes);
    case ImageFormat::GIF: return readGIF(bytes);
    default: return std::nullopt;
  }
}

std::optional<Bitmap> readImageFile(const std::string& path) {
  std::optional<Bytes> bytes = ns::readFile(path);
  if (!bytes) return std::nullopt;
  return readImageData(*bytes);
}

std::optional<Size> svgIntrinsicSize(const Bytes& bytes) {
  RsvgHandle* handle = openSVG(bytes);
  if (!handle) return std::nullopt;
  std::optional<Size> size;
  double width = 0, height = 0;
  gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
  RsvgLength w, h;
  RsvgRectangle box;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) && width > 0 && height > 0) {
    size = Size{width, height};
  } else {
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &box);
    if (hasViewBox && box.width > 0 && box.height > 0) size = Size{box.width, box.height};
  }
  g_object_unref(handle);
  // Only a size: the pixels are made when it is drawn, at the size drawn.
  if (size && !(std::isfinite(size->width) && std::isfinite(size->height))) return std::nullopt;
  return size;
}

std::optional<Bitmap> renderSVG(const Bytes& bytes, Size size, int scale) {
  // The size may come from the document: it must fit the budget of a read
  // picture before the pixels are made.
  scale = std::max(1, scale);
  double width = std::ceil(size.width * scale), height = std::ceil(size.height * scale);
  if (!(width > 0 && height > 0 && width <= Bitmap::kMaxSide && height <= Bitmap::kMaxSide &&
        withinPixelBudget(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))))
    return std::nullopt;
  Bitmap bitmap = Bitmap::withPointSize(size, scale);
  if (bitmap.isEmpty()) return std::nullopt;
  RsvgHandle* handle = openSVG(bytes);
  if (!handle) return std::nullopt;
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap.data()), CAIRO_FORMAT_ARGB32,
                                          bitmap.width(), bitmap.height(), bitmap.stride());
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, bitmap.scale(), bitmap.scale());
  RsvgRectangle viewport{0, 0, size.width, size.height};
  GError* error = nullptr;
  bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
  if (error) g_error_free(error);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  if (!drawn) return std::nullopt;
  return bitmap;
}

Bytes encodePNG(const Bitmap& bitmap) {
  Bytes out;
  if (bitmap.isEmpty()) return out;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(bitmap.data())), CAIRO_FORMAT_ARGB32,
      bitmap.width(), bitmap.height(), bitmap.stride());
  if (cairo_surface_write_to_png_stream(surface, writeChunk, &out) != CAIRO_STATUS_SUCCESS) out.clear();
  cairo_surface_destroy(surface);
  return out;
}

bool writePNG(const Bitmap& bitmap, const std::string& path) {
  Bytes bytes = encodePNG(bitmap);
  return !bytes.empty() && ns::writeFileAtomically(path, bytes);
}

Bytes encodeJPEG(const Bitmap& bitmap, int quality, bool opaque) {
  if (bitmap.isEmpty()) return {};
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(bitmap.width()) * kJpegBand);
  Bytes out;
  // Room for a flat picture's encoding (a screen of a few colours) at once;
  // a busier one grows it a few times.
  out.reserve(static_cast<std::size_t>(bitmap.width()) * bitmap.height() / 32);
  ByteSink sink{{}, &out};
  if (!encodeJPEGInto(bitmap, std::clamp(quality, 0, 100), opaque, rows, sink)) out.clear();
  return out;
}

}  // namespace gfx
