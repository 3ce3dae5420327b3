// svgToPng through librsvg, onto a cairo image surface.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>

#include "base/base.h"
#include "render/raster.h"

namespace ot {

namespace {

struct GObjectFree {
    void operator()(void* p) const { g_object_unref(p); }
};
struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Takes ownership of e: the message is copied out before the error is freed, so callers must not
// touch e afterwards. A null e, or one without a message, gives the fallback.
std::string takeMessage(GError* e, const char* fallback) {
    std::string m = e && e->message ? e->message : fallback;
    if (e) g_error_free(e);
    return m;
}

// Cairo calls this repeatedly with successive pieces of the PNG, so each piece goes at the end of
// the vector that closure points to.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool svgToPng(const std::string& svg, int width, std::vector<uint8_t>& png, std::string& err) {
    GError* e = nullptr;
    std::unique_ptr<RsvgHandle, GObjectFree> h(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &e));
    if (!h) {
        err = "the SVG does not load: " + takeMessage(e, "unknown error");
        return false;
    }
    double w = 0, ht = 0;
    // Written as a negated comparison so that a NaN size is refused along with zero, since the
    // division by w below needs a positive width.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(h.get(), &w, &ht) || !(w > 0 && ht > 0)) {
        err = "the SVG has no size";
        return false;
    }
    double pixelsWide = width > 0 ? width : std::ceil(w);
    // An SVG of 600 x 300 asked for at width 1000 becomes 500 high. A very flat picture still gets
    // one row of pixels.
    double pixelsHigh = std::max(1.0, std::round(pixelsWide * ht / w));
    // Checked while the sizes are still doubles, because converting a value too large for int in
    // the surface call would be undefined.
    if (pixelsWide > kMaxPngSide || pixelsHigh > kMaxPngSide) {
        err = strprintf("the picture would be %.0f x %.0f pixels, more than %d each way", pixelsWide,
                        pixelsHigh, kMaxPngSide);
        return false;
    }
    std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(pixelsWide), int(pixelsHigh)));
    // Cairo reports a failed creation through the surface's status, not through a null pointer, so
    // testing the pointer would miss it.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        err = std::string("no picture of that size: ") +
              cairo_status_to_string(cairo_surface_status(surface.get()));
        return false;
    }
    std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(surface.get()));
    // The viewport spans the whole surface, which is what scales the drawing to the requested
    // width.
    RsvgRectangle viewport{0, 0, pixelsWide, pixelsHigh};
    if (!rsvg_handle_render_document(h.get(), cr.get(), &viewport, &e)) {
        err = "the SVG does not render: " + takeMessage(e, "unknown error");
        return false;
    }
    // appendBytes only adds, so anything the caller left in png would otherwise precede the PNG
    // signature.
    png.clear();
    cairo_surface_flush(surface.get());
    if (cairo_surface_write_to_png_stream(surface.get(), appendBytes, &png) != CAIRO_STATUS_SUCCESS) {
        err = "the PNG could not be written";
        return false;
    }
    return true;
}

}  // namespace ot
