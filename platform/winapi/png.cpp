// PNG files of windows and bitmaps: 8-bit RGB, not interlaced. Written to a
// temporary name beside the target and renamed at the end, so a failed
// write leaves nothing that looks good.
#include "gdi.h"

#include <png.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <mutex>

namespace wa {

// Fast settings: a screen is mostly flat colour, which the "up" filter and
// the quickest deflate pack about as well as a full filter search, in half
// the time; snapshots are written on the way out of a run.
static bool writepngfile(const Surface &s, const std::string &path) {
  if (path.empty() || s.w <= 0 || s.h <= 0) return false;
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  FILE *f = fopen(tmp.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = false;
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, s.w, s.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    static_assert(std::endian::native == std::endian::little);
    // The pixels are 0x00RRGGBB words: in memory B, G, R and a filler byte,
    // which libpng turns into RGB itself.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_bgr(png);
    for (int y = 0; y < s.h; y++) png_write_row(png, (png_const_bytep)&s.px[(size_t)y * s.w]);
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  bool good = ok;
  if (fclose(f) != 0) good = false;
  if (good && rename(tmp.c_str(), path.c_str()) != 0) good = false;
  if (!good) unlink(tmp.c_str());
  return good;
}

bool writewindowpng(HWND h, const std::string &path) {
  Surface s;
  if (!composewindow(h, s)) return false;
  return writepngfile(s, path);
}

bool writescreenpng(const std::string &path) {
  // Straight from the kept picture: a screen-sized copy costs more in page
  // faults than composing does.
  return withscreen([](const Surface &s, void *p) { return writepngfile(s, *(const std::string *)p); },
                    (void *)&path);
}

bool writebitmappng(HBITMAP b, const std::string &path) {
  Surface s;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    GdiObj *o = gdiobj(b, OBJ_BITMAP);
    if (!o) return false;
    s.w = o->bitmap->w;
    s.h = o->bitmap->h;
    s.px = o->bitmap->px;
  }
  return writepngfile(s, path);
}

bool readpng(const std::string &path, int *w, int *h, std::vector<DWORD> *pixels) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  if (img.width > (unsigned)MAXDIM || img.height > (unsigned)MAXDIM) {
    png_image_free(&img);
    return false;
  }
  std::vector<png_byte> buf(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  if (w) *w = (int)img.width;
  if (h) *h = (int)img.height;
  if (pixels) {
    pixels->resize((size_t)img.width * img.height);
    for (size_t i = 0; i < pixels->size(); i++)
      (*pixels)[i] = ((DWORD)buf[3 * i] << 16) | ((DWORD)buf[3 * i + 1] << 8) | buf[3 * i + 2];
  }
  return true;
}

}  // namespace wa
