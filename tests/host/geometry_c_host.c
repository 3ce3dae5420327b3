/* A C90 host of OrvelGeometry.h, linked with the shared library: the header
 * compiles as strict C90, and simplifying, erasing and outlining a page of
 * one track give what they should. Exit status 0 when every check passed. */
#include <stdio.h>
#include <string.h>

#include "OrvelGeometry.h"

/* This is also the exit status, so it is set to 1 and never counted up. */
static int failed = 0;

static void check(int ok, const char* what) {
    if (!ok) {
        printf("FAIL: %s\n", what);
        failed = 1;
    }
}

int main(void) {
    /* These are x, y pairs: (0, 0), (5, 0.25), (10, 0), (10, 10). The offsets below count points,
       not floats, so the one stroke runs from 0 to 4. */
    static const float points[] = {0, 0, 5, 0.25f, 10, 0, 10, 10};
    static const float pressure[] = {0.5f, 0.5f, 0.5f, 0.5f};
    static const int64_t offsets[] = {0, 4}, none[] = {0, 0};
    static const unsigned char tags[] = {84};
    static const int32_t container[] = {0}, containerTag[] = {85}, parent[] = {-1}, transform[] = {-1};
    static const double dab[] = {10, 5}, xy[] = {0, 0}, width[] = {3};
    OrvelPage in;
    OrvelGeometryPage out;
    const OrvelGeometryOutlineNode* nodes;
    int64_t count;
    OrvelGeometry* g = orvel_geometry_new();
    /* Fields not assigned below stay zero or null, so a field added to OrvelPage starts out that
       way too. */
    memset(&in, 0, sizeof in);
    in.strokeCount = 1;
    in.pointCount = 4;
    in.pressureCount = 4;
    in.containerCount = 1;
    in.points = points;
    in.pressure = pressure;
    in.pointOffsets = offsets;
    in.pressureOffsets = offsets;
    in.verbOffsets = none;
    in.tags = tags;
    in.strokeContainer = container;
    in.containerTag = containerTag;
    in.containerParent = parent;
    in.containerTransform = transform;
    check(g != 0, "a handle");
    /* (5, 0.25) lies 0.25 from the line between its neighbours, within the tolerance of 0.5, so
       three points remain. points[2] is then the x of the second one, 10. */
    check(orvel_geometry_simplify(g, &in, 0, 0.5, &out) == ORVEL_PAGE_OK && out.page.pointCount == 3 &&
              out.page.points[2] == 10 && out.sourceStroke[0] == 0,
          "simplify drops the point within 0.5");
    /* The dab at (10, 5) is centred halfway along the segment from (10, 0) to (10, 10), so track
       remains on both sides of the cut. */
    check(orvel_geometry_erase(g, &in, 0, dab, 1, 1, 0, 0, &out) == ORVEL_PAGE_OK && out.page.strokeCount == 2,
          "erase cuts the track in two");
    /* A width of 3 gives the radius 1.5. The nodes are looked at only after the call succeeded and
       gave three of them. */
    check(orvel_geometry_outline(g, xy, width, 1, &nodes, &count) == ORVEL_PAGE_OK && count == 3 &&
              nodes[1].radius == 1.5,
          "the outline of a dot is a circle");
    check(orvel_geometry_resample(g, &in, 0, 0, &out) == ORVEL_PAGE_BAD_ARGUMENT &&
              orvel_geometry_message(g)[0] != 0,
          "a spacing of 0 is refused with a message");
    orvel_geometry_free(g);
    printf("geometry C host: %s\n", failed ? "failed" : "ok");
    return failed;
}
