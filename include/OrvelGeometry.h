/* OrvelGeometry: geometry on the strokes of a page of flat arrays.
 *
 * Beside OrvelPage.h and on the same OrvelPage struct: bounding boxes,
 * resampling, simplification, smoothing, hit tests and erasing, one
 * implementation for every host (C, Python, WebAssembly, other languages'
 * FFI). A plain C interface that compiles as C89 and as C++.
 *
 * Input. A page as orvel_page_read gives it or as a host fills it for
 * orvel_page_write (the fields marked "in" there). The per-stroke draw
 * attributes and transforms (attributeFlags, attributeFraction,
 * strokeTransform, transformMatrix) are used where the page has them;
 * where they are null, they are resolved from the containers as the reader
 * resolves them. The per-point channels (OrvelPageChannels of OrvelPage.h)
 * may be null.
 *
 * Coordinates. Lengths and tolerances are in the page's units (a point's
 * stored x and y). With ORVEL_GEOMETRY_TRANSFORMED, hit tests, erasing and
 * boxes work after each stroke's transform instead.
 *
 * Results that are pages. Resampling, simplification, smoothing and erasing
 * give a new page (OrvelGeometryPage) in the handle's buffers: every stroke
 * of the input in order (or, for erasing, its pieces), each with its tag,
 * container, draw attributes and transform; the containers and transforms
 * as they were; the pressure, verbs and channels carried along. A point the
 * operation keeps keeps its pressure, verb and channel values; a point it
 * makes on a segment gets them interpolated along the segment (int32
 * channels rounded to the nearest, halves away from zero; a verb from the
 * segment's far end). Verbs are carried per point when a stroke has as many
 * verbs as points; other verbs are kept whole. A track's pressure comes out
 * one value per point. The page can be written with orvel_page_write.
 *
 * Every result is the same, bit for bit, on every platform the library is
 * built for. Costs grow linearly with the points (simplification: see
 * orvel_geometry_simplify). A handle keeps its buffers grown: once warm it
 * allocates nothing. Results are valid until the handle's next call or its
 * free. One thread at a time per handle.
 *
 * Failure. ORVEL_PAGE_OK or an error code of OrvelPage.h
 * (ORVEL_PAGE_BAD_ARGUMENT with a message for a page whose offsets or
 * indexes are out of range, a parameter out of range, NaN or infinite;
 * ORVEL_PAGE_NO_MEMORY). Nothing is printed.
 */
#ifndef ORVEL_GEOMETRY_H
#define ORVEL_GEOMETRY_H

#include "OrvelPage.h"

#ifdef __cplusplus
extern "C" {
#endif

struct OrvelPageChannels;

typedef struct OrvelGeometry OrvelGeometry;

/* A handle, or null when memory runs out. */
ORVEL_PAGE_API OrvelGeometry* orvel_geometry_new(void);
/* Frees the handle and everything it handed out. Null is ignored. */
ORVEL_PAGE_API void orvel_geometry_free(OrvelGeometry* geometry);
/* After an error: the reason ("" after success), valid until the next call. */
ORVEL_PAGE_API const char* orvel_geometry_message(const OrvelGeometry* geometry);

/* Flags. */
#define ORVEL_GEOMETRY_TRANSFORMED 1 /* after each stroke's transform */
#define ORVEL_GEOMETRY_WIDTHS 2      /* boxes grown by half the stroke's width */

/* A box; an empty one (a stroke without points) has minX > maxX. */
typedef struct OrvelGeometryBox {
    double minX, minY, maxX, maxY;
} OrvelGeometryBox;

/* A page made by an operation. */
typedef struct OrvelGeometryPage {
    OrvelPage page;
    /* Per stroke of page: the input stroke it comes from. */
    const int64_t* sourceStroke;
    /* The channels of the input, carried along (channelCount 0 when the
     * input had none); a struct of OrvelPage.h. */
    const struct OrvelPageChannels* channels;
} OrvelGeometryPage;

/* ---- Boxes ---- */

/* The box of every stroke (*strokeBoxes, strokeCount entries) and of the
 * page (*pageBox, the union). With ORVEL_GEOMETRY_TRANSFORMED the points
 * after each stroke's transform; with ORVEL_GEOMETRY_WIDTHS grown by half
 * the stroke's width (its fractional draw attribute, times the transform's
 * scale, the square root of its determinant's magnitude, when transformed;
 * nothing for a stroke without one). */
ORVEL_PAGE_API int orvel_geometry_bounds(OrvelGeometry* geometry, const OrvelPage* page, int flags,
                                         const OrvelGeometryBox** strokeBoxes, OrvelGeometryBox* pageBox);

/* ---- Operations that give a page ---- */

/* Resamples each stroke at `spacing` (> 0): its first point, then each
 * next point the first one along the path at the distance `spacing` from
 * the one before, then its last point where that is not the point before.
 * Consecutive points are `spacing` apart but for the last gap, so that
 * resampling the result again at the same spacing gives it back. */
ORVEL_PAGE_API int orvel_geometry_resample(OrvelGeometry* geometry, const OrvelPage* page,
                                           const struct OrvelPageChannels* channels, double spacing,
                                           OrvelGeometryPage* out);

/* Resamples each stroke to `count` (1 to 2^24) points spaced evenly along its
 * path (by arc length), its first and last points among them. */
ORVEL_PAGE_API int orvel_geometry_resample_count(OrvelGeometry* geometry, const OrvelPage* page,
                                                 const struct OrvelPageChannels* channels, int64_t count,
                                                 OrvelGeometryPage* out);

/* Ramer-Douglas-Peucker with tolerance `epsilon` (>= 0): every point dropped
 * lies within epsilon of the segment of kept points it falls between; the
 * first and last points are kept; kept points keep their values. Iterative
 * (no recursion). Cost: n log n for typical ink, n^2 / 2 distance
 * evaluations in the worst case (each split dropping one point). */
ORVEL_PAGE_API int orvel_geometry_simplify(OrvelGeometry* geometry, const OrvelPage* page,
                                           const struct OrvelPageChannels* channels, double epsilon,
                                           OrvelGeometryPage* out);

/* Smooths each stroke: `passes` (0 to 64) passes, each moving every point
 * but the first and last towards the middle of its neighbours by
 * `amount` (0 to 1) of the way. Amount 0 or passes 0 leave every point as it
 * is. Points keep their pressure, verbs and channel values. */
ORVEL_PAGE_API int orvel_geometry_smooth(OrvelGeometry* geometry, const OrvelPage* page,
                                         const struct OrvelPageChannels* channels, double amount, int passes,
                                         OrvelGeometryPage* out);

/* Erases with a round eraser of `radius` (> 0) moved along `path` (pathCount
 * points, x and y interleaved; one point for a dab): every stroke that
 * comes within radius of the path is cut into its pieces outside it (the
 * points where a piece leaves or enters the eraser made on its segments);
 * a stroke with nothing left, and a piece of no length, go. Strokes it does
 * not reach come out as they were. `boxes` (null, or the strokeBoxes of
 * orvel_geometry_bounds with the same flags and without widths) lets the
 * strokes far from the path be passed over without looking at their
 * points. */
ORVEL_PAGE_API int orvel_geometry_erase(OrvelGeometry* geometry, const OrvelPage* page,
                                        const struct OrvelPageChannels* channels, const double* path,
                                        int64_t pathCount, double radius, int flags,
                                        const OrvelGeometryBox* boxes, OrvelGeometryPage* out);

/* ---- Hit tests ----
 * Each gives the indexes of the strokes found, in order, in the handle's
 * buffers (*strokes, *count). `boxes` as for orvel_geometry_erase. */

/* Strokes with a point of their path within `distance` (>= 0) of (x, y). */
ORVEL_PAGE_API int orvel_geometry_hit_point(OrvelGeometry* geometry, const OrvelPage* page, double x,
                                            double y, double distance, int flags,
                                            const OrvelGeometryBox* boxes, const int64_t** strokes,
                                            int64_t* count);

/* Strokes whose path crosses or lies in the rectangle (min <= max). */
ORVEL_PAGE_API int orvel_geometry_hit_rect(OrvelGeometry* geometry, const OrvelPage* page, double minX,
                                           double minY, double maxX, double maxY, int flags,
                                           const OrvelGeometryBox* boxes, const int64_t** strokes,
                                           int64_t* count);

#define ORVEL_GEOMETRY_LASSO_WHOLLY 0 /* every point of the stroke inside */
#define ORVEL_GEOMETRY_LASSO_PARTLY 1 /* some of its path inside */

/* Strokes inside the closed polygon `polygon` (polygonCount >= 3 points, x
 * and y interleaved; inside by the even-odd rule), wholly or partly. A
 * stroke without points is never inside. */
ORVEL_PAGE_API int orvel_geometry_hit_lasso(OrvelGeometry* geometry, const OrvelPage* page,
                                            const double* polygon, int64_t polygonCount, int mode, int flags,
                                            const OrvelGeometryBox* boxes, const int64_t** strokes,
                                            int64_t* count);

/* ---- Drawing ---- */

/* A step of an outline: a line to (x, y), or, with a radius, an arc of that
 * radius to it, turning the way of SVG's sweep flag 0 and at most a half
 * turn (SVG: "L x y", "A r r 0 0 0 x y"). */
typedef struct OrvelGeometryOutlineNode {
    double x, y, radius; /* radius 0: a line */
} OrvelGeometryOutlineNode;

/* The outline of a stroke drawn with a round pen whose width changes from
 * point to point: `count` points (x, y interleaved) and their `widths`, in
 * any units. One closed path (*nodes, *nodeCount; the first node is where it
 * starts): the left offsets of the path by half the width at each point
 * forward, a round end, the right offsets back, a round start; sharp joints
 * are rounded on their outer side. Filled by the non-zero rule it covers the
 * pen's track. A point equal to the one before is passed over; a stroke of
 * one place is a circle; no points give no nodes. */
ORVEL_PAGE_API int orvel_geometry_outline(OrvelGeometry* geometry, const double* xy, const double* widths,
                                          int64_t count, const OrvelGeometryOutlineNode** nodes,
                                          int64_t* nodeCount);

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_GEOMETRY_H */
